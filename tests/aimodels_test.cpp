/*
 * Tests the local AI model scanner. It looks in the folders where model tools keep their downloads
 * under a fixture home, and turns what it finds into groups of removable items. The AIModelsTest
 * fixture gives each test a fresh home and writes blobs and JSON manifests in the tool's
 * content-addressed layout. FakeTools and ScopedEnv decide which executables and environment
 * values the scanner sees. The tests cover how folders are chosen from environment variables and
 * when those are rejected, item names and badges, shared-layer accounting, digest validation,
 * removal, sixty-day preselection, ordering by savings, the largest-files walk and the command
 * line.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/Shell.h"
#include "fixtures/Fixtures.h"
#include "fixtures/Results.h"
#include "providers/developer/AIModels.Found.h"
#include "providers/developer/AIModels.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// Sixty-four lowercase hex characters that differ only in the last one, so tests get distinct
// valid digests by passing one character.
std::string hex(char last) { return std::string(63, 'a') + last; }
std::string digest(char last) { return "sha256:" + hex(last); }

// Clears the fake tool folder when a test ends, so other tests see the real search paths.
struct FakeTools {
  // While the object lives, tools placed in this one folder are what Shell lookups can find beyond
  // the normal path.
  explicit FakeTools(const std::string& folder) { Shell::setExtraSearchPaths({folder}); }
  ~FakeTools() { Shell::setExtraSearchPaths({}); }
};

// Each test gets its own FixtureHome, so files written by one test are not seen by another.
class AIModelsTest : public ::testing::Test {
 protected:
  FixtureHome home;
  // Declared after home, so home already exists when this path is built; swapping the two members
  // would read home before it is constructed.
  std::string models = home / ".ollama/models";

  // Names the blob file "sha256-" plus the hex, the file that blobPath maps a digest to.
  void blob(char last, long long bytes) { allocateFile(models + "/blobs/sha256-" + hex(last), bytes); }

  // A manifest with the given (digest, declared size) layers; the last pair is the config.
  std::string manifest(const std::string& relative, const std::vector<std::pair<std::string, long long>>& layers) {
    // Builds the manifest by hand: every pair but the last goes into "layers", and the last
    // becomes "config".
    std::string text = R"({"schemaVersion":2,"layers":[)";
    // Stopping at i + 1 keeps the last pair out of the layers; with a single pair the layers array
    // stays empty.
    for (std::size_t i = 0; i + 1 < layers.size(); ++i)
      text += (i ? "," : "") + std::string(R"({"digest":")") + layers[i].first + R"(","size":)" +
              std::to_string(layers[i].second) + "}";
    text += R"(],"config":{"digest":")" + layers.back().first + R"(","size":)" +
            std::to_string(layers.back().second) + "}}";
    // The path is returned so tests can check later that it was or was not removed.
    auto path = models + "/manifests/" + relative;
    writeFile(path, text);
    return path;
  }
};

// An empty home gives no groups and the note.
TEST_F(AIModelsTest, NothingAnywhereGivesTheNote) {
  auto result = AIModels::scan(home.path(), {});
  EXPECT_TRUE(result.groups.empty());
  EXPECT_EQ(result.note, "No local AI models found.");
}

TEST_F(AIModelsTest, FoldersFollowTheEnvironment) {
  // A folder outside the home, for the case where the subtitle cannot be shortened with "~".
  TempDir outside("orvane-outside");
  struct Case {
    std::string label;
    AIModels::Environment env;
    std::string hubFolder;       // where the model is laid out
    std::string datasetsFolder;  // where the dataset cache is laid out
    std::string subtitle;
  };
  const std::string h = home.path();
  // The subtitle shortens with "~" only for paths inside the home. The sibling h + "x" shares its
  // text prefix but is not inside, so it is shown in full. An empty HF_HOME counts as unset,
  // XDG_CACHE_HOME moves the whole default, and HF_HUB_CACHE moves only the hub while datasets
  // follow HF_HOME.
  std::vector<Case> cases = {
      {"defaults", {}, h + "/.cache/huggingface/hub", h + "/.cache/huggingface/datasets",
       "~/.cache/huggingface/hub"},
      {"empty HF_HOME is unset", {{"HF_HOME", ""}}, h + "/.cache/huggingface/hub",
       h + "/.cache/huggingface/datasets", "~/.cache/huggingface/hub"},
      {"XDG_CACHE_HOME moves the default", {{"XDG_CACHE_HOME", h + "/xdg"}}, h + "/xdg/huggingface/hub",
       h + "/xdg/huggingface/datasets", "~/xdg/huggingface/hub"},
      {"HF_HUB_CACHE for the hub only", {{"HF_HOME", h + "/hf"}, {"HF_HUB_CACHE", h + "/hubonly"}},
       h + "/hubonly", h + "/hf/datasets", "~/hubonly"},
      {"outside the home folder", {{"HF_HOME", outside.path()}}, outside / "hub", outside / "datasets",
       outside / "hub"},
      {"sibling of the home folder", {{"HF_HUB_CACHE", h + "x/hub"}}, h + "x/hub",
       h + "/.cache/huggingface/datasets", h + "x/hub"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The hub model takes four blocks against the dataset's one, so it is listed first.
    allocateFile(c.hubFolder + "/models--org--net/blobs/one", 4 * 8192);
    // An arrow file with dataset_info.json beside it is the dataset layout; the folder
    // "squad___plain" is named "squad/plain".
    allocateFile(c.datasetsFolder + "/squad___plain/default/0.0.0/f00d/squad-train.arrow", 8192);
    writeFile(c.datasetsFolder + "/squad___plain/default/0.0.0/f00d/dataset_info.json", "{}");
    auto hf = findGroup(AIModels::scan(h, c.env), "ai-hf");
    ASSERT_TRUE(hf);
    EXPECT_EQ(hf->subtitle, c.subtitle);
    EXPECT_EQ(itemNames(hf), (std::vector<std::string>{"org/net", "squad/plain"}));
    // Both folders are removed so the next case starts empty.
    sh("rm -rf '" + c.hubFolder + "' '" + c.datasetsFolder + "'");
  }
  // The sibling folder lies beside the home, not in it, so it is removed here.
  sh("rm -rf '" + h + "x'");
}

// Folders named by the tools' variables are outside input: "/", the home folder or a folder above
// it is never used (the default is), and from a folder they name only entries laid out as the tool
// lays them out are offered. A datasets cache pointed at a folder of photos offers nothing.
TEST_F(AIModelsTest, FoldersFromTheEnvironmentAreOutsideInput) {
  const std::string h = home.path();
  allocateFile(h + "/.cache/huggingface/hub/models--org--net/blobs/one", 8192);
  // The folder directly above the home.
  std::string above = h.substr(0, h.rfind('/'));
  // Root, the home itself, the home with extra slashes, a literal "~" and the folder above: each
  // must leave the default hub in use.
  for (const std::string& value : {std::string("/"), h, h + "//", std::string("~"), above}) {
    for (const std::string name : {"HF_HOME", "HF_HUB_CACHE", "XDG_CACHE_HOME"}) {
      SCOPED_TRACE(name + "=" + value);
      auto hf = findGroup(AIModels::scan(h, {{name, value}}), "ai-hf");
      ASSERT_TRUE(hf);
      EXPECT_EQ(hf->subtitle, "~/.cache/huggingface/hub");
    }
  }

  // Photos laid out as no tool lays out its models, named by every variable in turn.
  std::string photos = h + "/Pictures";
  // Folder names that match what tools use, but with photos inside instead of the files each tool
  // keeps there.
  for (const std::string album : {"Holidays 2023", "models--x--y", "datasets--a--b", "downloads", "xet", "hub",
                                  "checkpoints", "manifests/a/b/c", "blobs", "owner_repo_main"})
    allocateFile(photos + "/" + album + "/IMG_0001.jpg", 8192);
  allocateFile(photos + "/hub/checkpoints/IMG_0002.jpg", 8192);
  allocateFile(photos + "/hub/owner_repo_main/IMG_0003.jpg", 8192);
  // A JSON file with a layers key in a manifests-like path, which still must not be read as a
  // model.
  writeFile(photos + "/manifests/a/b/c/latest", R"({"layers": [], "note": "a JSON file among photos"})");
  // Each variable alone points at the photos folder.
  const AIModels::Environment named[] = {
      {{"HF_DATASETS_CACHE", photos}}, {{"HF_HUB_CACHE", photos}}, {{"HF_HOME", photos}},
      {{"OLLAMA_MODELS", photos}},     {{"TORCH_HOME", photos}},
  };
  for (const auto& env : named) {
    SCOPED_TRACE(env.begin()->first);
    auto result = AIModels::scan(h, env);
    // No item from any group may have an id under the photos folder.
    for (const auto& group : result.groups)
      for (const auto& item : group->items())
        EXPECT_EQ(item.id.find(photos), std::string::npos) << item.id;
  }
}

// The same variables pointed at folders the tools laid out are followed.
TEST_F(AIModelsTest, FoldersFromTheEnvironmentWithTheToolsLayout) {
  TempDir elsewhere("orvane-tools");
  // Each entry matches a tool's layout: a hub snapshot, a downloads file named by hex, and a chunk
  // cache under xet.
  allocateFile(elsewhere / "hf/hub/models--org--net/snapshots/abc/model.bin", 8192);
  allocateFile(elsewhere / "hf/datasets/downloads/" + hex('d') + ".f00d", 8192);
  allocateFile(elsewhere / "hf/xet/https___cas/chunk-cache/aa/chunk", 8192);
  allocateFile(elsewhere / "torch/hub/checkpoints/resnet18-f37072fd.pth", 8192);
  // Beside the .pth checkpoint, a .txt file in checkpoints is not offered.
  allocateFile(elsewhere / "torch/hub/checkpoints/notes.txt", 8192);
  // A repo folder counts when it holds hubconf.py; holiday_photos_2023, without one, does not.
  writeFile(elsewhere / "torch/hub/pytorch_vision_v0.10.0/hubconf.py", "dependencies = []\n");
  allocateFile(elsewhere / "torch/hub/pytorch_vision_v0.10.0/weights", 8192);
  allocateFile(elsewhere / "torch/hub/holiday_photos_2023/IMG.jpg", 8192);
  // The same variables as before, now pointed at folders laid out as the tools lay them out.
  auto result = AIModels::scan(home.path(), {{"HF_HOME", elsewhere / "hf"}, {"TORCH_HOME", elsewhere / "torch"}});
  auto hf = itemNames(findGroup(result, "ai-hf"));
  std::sort(hf.begin(), hf.end());
  EXPECT_EQ(hf, (std::vector<std::string>{"Xet download cache", "downloads", "org/net"}));
  auto torch = itemNames(findGroup(result, "ai-torch"));
  std::sort(torch.begin(), torch.end());
  EXPECT_EQ(torch, (std::vector<std::string>{"pytorch_vision_v0.10.0", "resnet18-f37072fd.pth"}));
}

// Hub folders are named kind--owner--name; the kind sets the badge and the rest the displayed
// name.
TEST_F(AIModelsTest, HuggingFaceEntriesAndKinds) {
  auto hub = home / ".cache/huggingface/hub";
  // With no owner part, the name is just "gpt2".
  allocateFile(hub + "/models--gpt2/blobs/weights", 3 * 8192);
  allocateFile(hub + "/datasets--a--b/blobs/rows", 2 * 8192);
  allocateFile(hub + "/spaces--x--demo/blobs/app", 8192);
  allocateFile(hub + "/plain/blobs/data", 8192);         // no "--": skipped
  allocateFile(hub + "/other--kind/blobs/data", 8192);   // unknown kind: skipped
  allocateFile(hub + "/models--file", 8192);             // a file, not a folder
  allocateFile(hub + "/models--empty/blobs/none", 0);    // measures nothing: dropped
  // A xet folder beside hub becomes one cache item.
  allocateFile(home / ".cache/huggingface/xet/chunks/c1", 8192);

  auto hf = findGroup(AIModels::scan(home.path(), {}), "ai-hf");
  ASSERT_TRUE(hf);
  // Items come largest first: three, two, then one block each.
  EXPECT_EQ(itemNames(hf), (std::vector<std::string>{"gpt2", "a/b", "x/demo", "Xet download cache"}));
  const auto* gpt2 = itemNamed(hf, "gpt2");
  EXPECT_EQ(gpt2->badges.front().text, "model");
  EXPECT_EQ(gpt2->id, hub + "/models--gpt2");
  EXPECT_EQ(gpt2->revealPath, hub + "/models--gpt2");
  // The size is what du reports for the whole model folder.
  EXPECT_EQ(gpt2->size, duBytes(hub + "/models--gpt2"));
  EXPECT_EQ(gpt2->action.kind, OrvAction::Kind::removePaths);
  EXPECT_EQ(gpt2->restoreHint, "Re-downloaded automatically the next time it's loaded");
  EXPECT_EQ(itemNamed(hf, "a/b")->badges.front().text, "dataset");
  EXPECT_EQ(itemNamed(hf, "x/demo")->badges.front().text, "space");
  EXPECT_EQ(itemNamed(hf, "Xet download cache")->badges.front().text, "cache");
  EXPECT_EQ(itemNamed(hf, "Xet download cache")->restoreHint, "Rebuilt automatically during downloads");
}

TEST_F(AIModelsTest, OtherToolsFolders) {
  allocateFile(home / ".lmstudio/models/pub/alpha/a.gguf", 8192);
  allocateFile(home / ".cache/lm-studio/models/pub/beta/b.gguf", 8192);
  // A publisher folder starting with a dot is skipped.
  allocateFile(home / ".lmstudio/models/.hidden/gamma/c.gguf", 8192);
  allocateFile(home / ".cache/torch/hub/checkpoints/resnet.pth", 8192);
  allocateFile(home / ".cache/torch/hub/org_repo_main/hubconf.py", 8192);
  // The extension match ignores case ("base.PT"); notes.txt in the same folder is skipped.
  allocateFile(home / ".cache/whisper/base.PT", 8192);
  allocateFile(home / ".cache/whisper/notes.txt", 8192);
  // Both the Application Support folder and the .local/share folder are scanned; settings.ini is
  // not offered.
  auto gpt4all = home / "Library/Application Support/nomic.ai/GPT4All";
  allocateFile(gpt4all + "/mistral.gguf", 8192);
  allocateFile(gpt4all + "/old.bin", 8192);
  allocateFile(gpt4all + "/settings.ini", 8192);
  allocateFile(home / ".local/share/nomic.ai/GPT4All/phi.gguf", 8192);  // where it keeps them on Linux

  auto result = AIModels::scan(home.path(), {});
  // Names are publisher/model, gathered from both models folders.
  EXPECT_EQ(itemNames(findGroup(result, "ai-lmstudio")), (std::vector<std::string>{"pub/alpha", "pub/beta"}));
  auto torch = findGroup(result, "ai-torch");
  ASSERT_TRUE(torch);
  EXPECT_EQ(torch->subtitle, "~/.cache/torch/hub");
  EXPECT_EQ(itemNamed(torch, "resnet.pth")->badges.front().text, "checkpoint");
  EXPECT_EQ(itemNamed(torch, "org_repo_main")->badges.front().text, "repo");
  EXPECT_EQ(itemNamed(torch, "org_repo_main")->restoreHint, "Re-downloaded automatically by torch.hub.load");
  EXPECT_EQ(itemNames(findGroup(result, "ai-whisper")), (std::vector<std::string>{"base.PT"}));
  auto g4a = itemNames(findGroup(result, "ai-gpt4all"));
  std::sort(g4a.begin(), g4a.end());
  EXPECT_EQ(g4a, (std::vector<std::string>{"mistral.gguf", "old.bin", "phi.gguf"}));
}

TEST_F(AIModelsTest, OllamaNamesAndSharedBlobs) {
  blob('1', 100 * 4096);  // layer shared by both models
  blob('2', 4096);        // config of llama3
  blob('3', 4096);        // config of someone/model
  // Manifests sit at host/namespace/model/tag. The default host with namespace "library" shows as
  // "llama3:8b", another namespace keeps it ("someone/model:latest"), and another host keeps the
  // host too.
  manifest("registry.ollama.ai/library/llama3/8b", {{digest('1'), 409600}, {digest('2'), 10}});
  manifest("registry.ollama.ai/someone/model/latest", {{digest('1'), 409600}, {digest('3'), 20}});
  manifest("example.com/someone/model/latest", {{digest('2'), 5}});
  // A manifest that is not JSON, and one that is a JSON array, give no items.
  writeFile(models + "/manifests/registry.ollama.ai/library/broken/1", "{not json");
  writeFile(models + "/manifests/registry.ollama.ai/library/array/1", "[1,2]");

  auto ollama = findGroup(AIModels::scan(home.path(), {}), "ai-ollama");
  ASSERT_TRUE(ollama);
  EXPECT_EQ(ollama->subtitle, "~/.ollama/models");
  auto found = itemNames(ollama);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"example.com/someone/model:latest", "llama3:8b",
                                             "someone/model:latest"}));
  const auto* llama = itemNamed(ollama, "llama3:8b");
  // The shared layer counts toward the size of both, the freeable bytes of neither; the config
  // blob '2' is shared with example.com's model too.
  EXPECT_EQ(llama->size, 409610);
  // Both of llama3's blobs are used by other manifests, so removing it frees nothing.
  EXPECT_EQ(llama->freeable, 0);
  const auto* someone = itemNamed(ollama, "someone/model:latest");
  // Declared sizes are summed: 409600 + 20 = 409620.
  EXPECT_EQ(someone->size, 409620);
  // Only blob 3, used by no other manifest, counts toward freeable bytes, measured as allocated
  // rather than declared.
  EXPECT_EQ(someone->freeable, allocated(models + "/blobs/sha256-" + hex('3')));
  EXPECT_EQ(badgeTexts(*someone), (std::vector<std::string>{"model", "mostly shared"}));
  EXPECT_EQ(someone->id, models + "/manifests/registry.ollama.ai/someone/model/latest");
  // Reveal points at the layer's blob, not at the manifest.
  EXPECT_EQ(someone->revealPath, models + "/blobs/sha256-" + hex('1'));
  // The restore hint is the pull command with the displayed name.
  EXPECT_EQ(someone->restoreHint, "ollama pull someone/model:latest");
}

// blobPath accepts only "sha256:" followed by exactly 64 lowercase hex characters. Traversal,
// uppercase, 63 or 65 characters, another algorithm and the empty string all give nullopt.
TEST_F(AIModelsTest, OllamaDigestsMustBeSha256Hex) {
  struct Case {
    std::string digest;
    std::optional<std::string> blob;
  };
  std::vector<Case> cases = {
      {digest('f'), "/m/blobs/sha256-" + hex('f')},
      {"sha256:../../x", std::nullopt},
      {"sha256:" + std::string(61, 'a') + "/..", std::nullopt},
      {"sha256:" + std::string(64, 'A'), std::nullopt},
      {"sha256:" + std::string(63, 'a'), std::nullopt},
      {"sha256:" + std::string(65, 'a'), std::nullopt},
      {"sha512:" + std::string(64, 'a'), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(AIModels::blobPath("/m", c.digest), c.blob) << c.digest;
}

TEST_F(AIModelsTest, OllamaTraversalDigestNeverReachesOutside) {
  TempDir outside("orvane-victim");
  writeFile(outside / "precious", "keep me");
  allocateFile(home / "victim/keep", 8192);
  blob('1', 8192);
  // With a folder named "sha256-" present, "sha256:/../../../../victim" joined as a path climbs
  // blobs, models, .ollama and reaches home/victim.
  makeDirs(models + "/blobs/sha256-");
  // Through the folder "sha256-", these digests would name the two victims.
  auto toRoot = std::string("sha256:/../../../../../../../../../../..");
  // Only the first layer is a valid digest; the other three must be dropped.
  manifest("registry.ollama.ai/library/evil/1", {{digest('1'), 8192},
                                                 {"sha256:/../../../../victim", 8192},
                                                 {toRoot + outside.path() + "/precious", 8192},
                                                 {"sha256:../../x", 8192}});
  FakeTools none(home / "no-tools");  // whatever ollama the machine has, the fallback must be safe

  auto ollama = findGroup(AIModels::scan(home.path(), {}), "ai-ollama");
  ASSERT_TRUE(ollama);
  const auto* evil = itemNamed(ollama, "evil:1");
  ASSERT_TRUE(evil);
  // 8192 is the one valid layer; the three rejected layers add nothing.
  EXPECT_EQ(evil->size, 8192);
  OrvAction fallback = evil->action;
  // A custom action means a real tool was found on this machine, so the fallback cannot be
  // checked.
  if (fallback.kind == OrvAction::Kind::custom) GTEST_SKIP() << "an ollama is installed on this machine";
  // The fallback removes only the manifest and the one valid blob.
  EXPECT_EQ(fallback.paths, (std::vector<std::string>{models + "/manifests/registry.ollama.ai/library/evil/1",
                                                      models + "/blobs/sha256-" + hex('1')}));
  EXPECT_EQ(fallback.perform(), std::nullopt);
  EXPECT_TRUE(exists(home / "victim/keep"));
  EXPECT_TRUE(exists(outside / "precious"));
}

// Whatever road the removal takes, the model's own files leave this disk and the bytes reported
// are theirs: `ollama rm` acting on another server (OLLAMA_HOST) says it succeeded and leaves
// them here, so they are deleted afterwards through the guard.
TEST_F(AIModelsTest, OllamaRemoval) {
  struct Case {
    std::string label;
    std::optional<std::string> tool;  // body of the fake ollama; absent: none installed
  };
  // The fake tool records its arguments and the OLLAMA_HOST it saw (or "unset") in a file named
  // "called" beside it.
  const std::string record = "echo \"$@ ${OLLAMA_HOST-unset}\" > \"$(dirname \"$0\")/called\"; ";
  std::vector<Case> cases = {
      {"no ollama: manifest and own blobs", std::nullopt},
      {"ollama rm deletes them itself", record + "while read -r f; do rm -f \"$f\"; done < \"$(dirname \"$0\")/own\"; exit 0"},
      {"ollama rm succeeds on another server and leaves them", record + "exit 0"},
      {"ollama rm fails: fallback", "echo 'server not running' >&2; exit 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir tools("orvane-tools");
    if (c.tool) fakeTool(tools.path(), "ollama", *c.tool);
    FakeTools search(tools.path());
    // The expected "unset" below shows the tool is run with OLLAMA_HOST removed, so it acts on
    // this machine's models.
    ScopedEnv remote("OLLAMA_HOST", "http://gpu-box.example:11434");
    std::string ownBlob = models + "/blobs/sha256-" + hex('2');
    blob('1', 8192);
    blob('2', 8192);
    blob('3', 8192);
    // a uses blobs 1 and 2 and b uses 1 and 3, so only a's manifest and blob 2 belong to a alone.
    auto own = manifest("registry.ollama.ai/library/a/1", {{digest('1'), 8192}, {digest('2'), 8192}});
    auto other = manifest("registry.ollama.ai/library/b/1", {{digest('1'), 8192}, {digest('3'), 8192}});
    writeFile(tools / "own", own + "\n" + ownBlob + "\n");  // what the tool removes when it does
    // Measured before the removal, while the files still exist.
    long long expected = allocated(own) + allocated(ownBlob);
    auto ollama = findGroup(AIModels::scan(home.path(), {}), "ai-ollama");
    ASSERT_TRUE(ollama);
    const auto* a = itemNamed(ollama, "a:1");
    ASSERT_TRUE(a);
    // Without a fake tool, a real one on the machine would make the action custom, so that case is
    // skipped.
    if (!c.tool && a->action.kind == OrvAction::Kind::custom) GTEST_SKIP() << "an ollama is installed";
    auto outcome = a->action.execute();
    EXPECT_EQ(outcome.failed(), std::nullopt);
    // Whether the tool deleted the files, left them, or failed, the bytes reported are those of
    // a's own files.
    EXPECT_EQ(outcome.bytes, expected);
    EXPECT_FALSE(exists(own));
    EXPECT_FALSE(exists(ownBlob));
    EXPECT_TRUE(exists(models + "/blobs/sha256-" + hex('1')));  // shared: never ours to delete
    EXPECT_TRUE(exists(other));
    // Only the recording scripts write "called".
    if (c.tool && c.tool->starts_with(record)) {
      EXPECT_EQ(readFile(tools / "called"), "rm a:1 unset\n");  // never a remote server's copy
    }
    // Clears the models so the next case rebuilds the same layout from nothing.
    sh("rm -rf '" + models + "'");
  }
}

TEST_F(AIModelsTest, SixtyDaysUnusedIsPreselected) {
  auto file = home / "models/file.bin";
  allocateFile(file, 8192);
  setAge(file, 1000);
  AIModels::Found found{.id = file, .name = "file.bin", .badge = "model", .path = file,
                        .files = std::vector<std::string>{file}, .action = OrvAction::removePaths({file}),
                        .restore = "again"};
  // lastUsed gives the date the cases are measured from.
  auto last = *AIModels::lastUsed({file});
  struct Case {
    long long secondsLater;
    bool selected;
  };
  // 5'184'000 seconds is 60 × 86400, exactly sixty days, and is not selected; one second more is
  // selected, and an hour is not.
  for (auto c : std::vector<Case>{{5'184'000, false}, {5'184'001, true}, {3600, false}}) {
    // item takes the current time as an argument, so the test controls how old the model looks.
    auto item = AIModels::item(found, last + std::chrono::seconds(c.secondsLater));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->selected, c.selected) << c.secondsLater;
    auto badges = badgeTexts(*item);
    // The badge appears exactly when the item is selected.
    EXPECT_EQ(std::count(badges.begin(), badges.end(), "unused 60+ days"), c.selected ? 1 : 0);
    EXPECT_EQ(item->detail.rfind("Last used ", 0), 0u);
  }
}

// The same rule through scan: 61 days old is selected and 59 is not.
TEST_F(AIModelsTest, AgeSelectionThroughScan) {
  allocateFile(home / ".cache/whisper/old.pt", 8192);
  allocateFile(home / ".cache/whisper/new.pt", 8192);
  setAge(home / ".cache/whisper/old.pt", 61 * 86400.0);
  setAge(home / ".cache/whisper/new.pt", 59 * 86400.0);
  auto whisper = findGroup(AIModels::scan(home.path(), {}), "ai-whisper");
  ASSERT_TRUE(whisper);
  EXPECT_TRUE(itemNamed(whisper, "old.pt")->selected);
  EXPECT_FALSE(itemNamed(whisper, "new.pt")->selected);
}

TEST_F(AIModelsTest, ModelWithoutReadableFilesHasNoDate) {
  // Measured through its folder, but dated by a file that cannot be read.
  auto folder = home / ".lmstudio/models/pub/sized";
  allocateFile(folder + "/weights", 8192);
  AIModels::Found found{.id = folder, .name = "pub/sized", .badge = "model", .path = folder,
                        .files = std::vector<std::string>{folder + "/missing"},
                        .action = OrvAction::removePaths({folder}), .restore = "again"};
  // The folder has bytes, so an item is made, but its only dating file does not exist: no date, no
  // selection, only the kind badge.
  auto item = AIModels::item(found, Clock::now());
  ASSERT_TRUE(item);
  EXPECT_EQ(item->detail, "");
  EXPECT_FALSE(item->selected);
  EXPECT_EQ(badgeTexts(*item), (std::vector<std::string>{"model"}));
}

TEST_F(AIModelsTest, GroupsAndItemsOrderedBySavings) {
  // Equal totals keep source order (Hugging Face before LM Studio before Whisper); items largest first.
  allocateFile(home / ".cache/whisper/w.pt", 4 * 4096);
  allocateFile(home / ".lmstudio/models/p/small/x", 4096);
  allocateFile(home / ".lmstudio/models/p/large/x", 2 * 4096);
  allocateFile(home / ".lmstudio/models/p/large/y", 4096);
  allocateFile(home / ".cache/huggingface/hub/models--m/blobs/b", 4 * 4096);
  // The torch group totals eight blocks and comes first; the other three groups tie at four and
  // keep source order.
  allocateFile(home / ".cache/torch/hub/checkpoints/big.pth", 8 * 4096);
  auto result = AIModels::scan(home.path(), {});
  std::vector<std::string> ids;
  for (const auto& g : result.groups) ids.push_back(g->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"ai-torch", "ai-hf", "ai-lmstudio", "ai-whisper"}));
  // p/large holds three blocks and p/small one.
  EXPECT_EQ(itemNames(findGroup(result, "ai-lmstudio")), (std::vector<std::string>{"p/large", "p/small"}));
  // No note is given when anything was found.
  EXPECT_FALSE(result.note);
}

// largestFiles returns up to n regular files, largest first, found by a walk of limited depth that
// does not follow links.
TEST_F(AIModelsTest, LargestFilesWalk) {
  auto root = home / "tree";
  allocateFile(root + "/small", 4096);
  allocateFile(root + "/a/big", 4 * 4096);
  allocateFile(root + "/a/b/mid", 2 * 4096);
  allocateFile(root + "/empty", 0);
  std::string deep = root;
  // This puts huge eight levels below root.
  for (int level = 1; level <= 8; ++level) deep += "/d";  // 8 levels below the start
  allocateFile(deep + "/huge", 16 * 4096);
  allocateFile(home / "outside/huger", 32 * 4096);
  // huger is reachable only through the link, so the walk must not include it.
  sh("ln -s '" + home.path() + "/outside' '" + root + "/link'");
  // huge is the biggest file but lies too deep to be reached from root.
  EXPECT_EQ(AIModels::largestFiles(root, 3),
            (std::vector<std::string>{root + "/a/big", root + "/a/b/mid", root + "/small"}));
  // Given a file, the result is that file alone.
  EXPECT_EQ(AIModels::largestFiles(root + "/small", 3), (std::vector<std::string>{root + "/small"}));
  // A path that does not exist gives an empty list.
  EXPECT_TRUE(AIModels::largestFiles(root + "/missing", 3).empty());
  // Seven levels down is still walked.
  EXPECT_EQ(AIModels::largestFiles(root + "/d", 1), (std::vector<std::string>{deep + "/huge"}));
}

}  // namespace

namespace {

// Runs the command-line program with HF_HUB_CACHE pointing at a folder in the tool's layout.
// Finding org/tiny in the output shows the screen reads the process environment.
TEST_F(AIModelsTest, CommandLineScreenReadsTheEnvironment) {
  allocateFile(home / "elsewhere/hub/models--org--tiny/blobs/w", 8192);
  auto run = runOrvane({"ai"}, {{"HF_HUB_CACHE", home / "elsewhere/hub"}});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("org/tiny"), std::string::npos) << run.out;
}

}  // namespace
