#pragma once

#include <functional>
#include <string>

#include <QDBusConnection>
#include <QDBusVirtualObject>

// One Orvane per session. The first start owns the application id as a name on the session bus,
// as Qt's and KDE's applications do, and answers org.freedesktop.Application's Activate there; a
// later start asks it to come to the front (or, at login, asks nothing) and ends, so there is one
// tray icon and one scheduler. The bus lets go of the name of a process that ends, however it
// ends, so a dead owner never blocks a start; an owner that doesn't answer (hung, or not Orvane)
// doesn't either: that start runs on its own.
namespace orvane {

class SingleInstance : public QDBusVirtualObject {
 public:
  enum class Role {
    first,       // owns the name; Activate calls reach `activated`
    handedOver,  // another instance runs and has been asked to come forward: this one ends
    alone,       // no bus, or an owner that doesn't answer: runs without the name (why() says why)
  };
  struct Options {
    QDBusConnection bus = QDBusConnection::sessionBus();
    std::string name;  // the bus name: the application id
    bool login = false;  // a login start finding one running asks nothing of it
    std::string activationToken;  // handed on to the running one (XDG_ACTIVATION_TOKEN, DESKTOP_STARTUP_ID)
    int timeoutMilliseconds = 5000;  // how long the running one has to answer
  };
  using Activated = std::function<void(const std::string& activationToken)>;

  SingleInstance(Options options, Activated activated);
  ~SingleInstance() override;

  Role role() const { return role_; }
  const std::string& why() const { return why_; }

  // The object path of the application id (dots become slashes, as org.freedesktop.Application
  // has it): /example/orvane/Orvane.
  static QString objectPath(const std::string& name);

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  void handOver();

  Options options_;
  Activated activated_;
  Role role_ = Role::alone;
  std::string why_;
  bool registered_ = false;
};

}  // namespace orvane
