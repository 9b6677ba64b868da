#include "core/GitSafety.Walks.h"
#include "core/GitSafety.h"
#include "core/Wording.h"
#include "platform/Paths.h"
#include "platform/TreeWalk.h"

// Whether git may read, or remove, the files of a checkout, walked once.
namespace orvane::GitSafety {

namespace {

// A work tree holds a file per source file. Past this, a folder is taken as made to hold the walk
// rather than walked without end.
constexpr long mostWorkTreeEntries = 2'000'000;

std::string filesNotChecked(const std::string& what) { return "repository files not checked: " + what; }

// One walk of a checkout for both questions: the first entry on another mount than the checkout
// (with `refuseMounts`; git deletes the worktree it removes whole, nested repositories included,
// and with them whatever is mounted anywhere inside it), and the first .gitignore or
// .gitattributes git would wait on when it opens it, in the folders git reads (it passes over
// .git folders and nested repositories: submodules, or the user's own inside the tree). A mount
// refuses the checkout before such a file, wherever the walk meets it.
class CheckoutWalk {
 public:
  CheckoutWalk(std::string checkout, WorkTreeWalk options, std::optional<std::uint64_t> mount)
      : checkout_(std::move(checkout)), options_(options), mount_(mount) {}

  std::optional<Refusal> run() {
    long budget = mostWorkTreeEntries;
    const auto end = platform::walkTree(checkout_, budget, [&](const std::string& relative, const Entry& entry) {
      return visit(relative, entry);
    }, {.listing = {.privateSizes = false}});
    if (mounted_) return mounted_;
    if (end == platform::WalkEnd::tooMany)
      return Refusal{filesNotChecked("more files in " + homeForm(checkout_) + " than Orvane reads"), checkout_};
    return waiting_;
  }

 private:
  platform::Step visit(const std::string& relative, const Entry& entry) {
    const std::string path = platform::joinPath(checkout_, relative);
    if (options_.refuseMounts && entry.mount != mount_) {
      mounted_ = Refusal{filesNotChecked(relative + " is another file system mounted there"), path};
      return platform::Step::stop;
    }
    if (!unread_.empty() && relative.starts_with(unread_)) return platform::Step::next;
    unread_.clear();
    const std::string name = platform::lastComponent(relative);
    const bool passedOver = name == ".git" || (entry.type == EntryType::folder && platform::lexists(path + "/.git"));
    if (passedOver) {
      if (!options_.refuseMounts) return platform::Step::skip;
      unread_ = relative + "/";  // walked for mounts only
      return platform::Step::next;
    }
    if (waiting_ || (name != ".gitignore" && name != ".gitattributes")) return platform::Step::next;
    if (Walks::opensWithoutWaiting(path, entry.type)) return platform::Step::next;
    waiting_ = Refusal{filesNotChecked(relative + " is not a regular file"), path};
    return options_.refuseMounts ? platform::Step::next : platform::Step::stop;
  }

  std::string checkout_;
  WorkTreeWalk options_;
  std::optional<std::uint64_t> mount_;
  std::string unread_;  // the folder being walked for mounts only, with a trailing slash
  std::optional<Refusal> mounted_;
  std::optional<Refusal> waiting_;
};

}  // namespace

std::optional<Refusal> workTreeRefusal(const std::string& checkout, WorkTreeWalk options) {
  std::optional<std::uint64_t> mount;
  if (options.refuseMounts) {
    mount = platform::mountAt(checkout);
    if (!mount) return Refusal{filesNotChecked(homeForm(checkout) + " can't be looked at"), checkout};
  }
  return CheckoutWalk(checkout, options, mount).run();
}

}  // namespace orvane::GitSafety
