#pragma once

#include <functional>
#include <string>

#include <QDBusConnection>
#include <QDBusVirtualObject>

// One Orvane per session. The first start owns the application id as a name on the session bus,
// as Qt's and KDE's applications do: the name is the lock, claimed before anything slow, so a later
// start always finds it. That start asks the owner, through an interface of Orvane's own, to come
// to the front (or, at login, only whether it is there) and ends. An owner that doesn't answer
// (hung, or stopped) or answers as something else than Orvane ends that start too, saying so:
// there is never a second window, tray icon or scheduler while the name has an owner. The bus lets
// go of the name of a process that ends, however it ends, so a dead owner never blocks a start.
// Whatever holds the name is named by its process, and called Orvane only where it runs Orvane's
// own program, or an earlier one that an upgrade has replaced at its path since.
// org.freedesktop.Application's Activate is answered too, for the desktop's launchers.
namespace orvane {

class SingleInstance : public QDBusVirtualObject {
 public:
  enum class Role {
    first,       // owns the name; a later start's activation reaches `activated`
    handedOver,  // another Orvane runs and answered: this one ends (status 0)
    refused,     // the name's owner didn't answer, or isn't Orvane: this one ends, why() says why
    alone,       // no session bus, or a bus that gives the name to nobody: runs without it (why() says why)
  };
  struct Options {
    QDBusConnection bus = QDBusConnection::sessionBus();
    std::string name;  // the bus name: the application id
    bool login = false;  // a login start asks the running one only whether it is there
    std::string activationToken;  // handed on to the running one (XDG_ACTIVATION_TOKEN, DESKTOP_STARTUP_ID)
    int timeoutMilliseconds = 10'000;  // how long the running one has to answer
    // Orvane's executable: an owner of the name that runs it and doesn't answer is an Orvane that
    // hangs, one that runs the file it replaced is an earlier Orvane; one that runs another
    // program, or whose program can't be told, is not called Orvane.
    std::string program = "/proc/self/exe";
  };
  using Activated = std::function<void(const std::string& activationToken)>;

  SingleInstance(Options options, Activated activated);
  ~SingleInstance() override;

  Role role() const { return role_; }
  const std::string& why() const { return why_; }

  // The object path of the application id (dots become slashes, as org.freedesktop.Application
  // has it): /example/orvane/Orvane.
  static QString objectPath(const std::string& name);
  // Orvane's own interface there, whose Start(a{sv}) a later start calls: the application id and
  // ".Instance". Its answer is the application id.
  static QString interfaceName(const std::string& name);

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  enum class Asked { answered, gone, silent, stranger };
  // Asks the name's owner to take over this start; the owner's unique name is `owner`.
  Asked handOver(const QString& owner);

  Options options_;
  Activated activated_;
  Role role_ = Role::alone;
  std::string why_;
  bool registered_ = false;
};

}  // namespace orvane
