// The add-on keeper. Add-ons load once, from "plugins/Prefs_add_ons" beside the IDE's program, and
// stay for the life of the IDE; the lists do not change after loading, so the queries take no lock.
//
// The loaded add-ons are the process's, whatever number of keepers is made: a second keeper shares
// them, and only the last one to go deletes the builders. Its lists are then emptied, so that a
// keeper made after it loads the add-ons anew; the chains and linkers themselves stay, without
// their builders, for the target records and projects that still name them.
#include "ide/app/services/PlugInKeeper.h"

#include <cstdlib>
#include <cstring>

#include "ide/addons/KzProject.h"
#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/Folders.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/support/KzList.h"
#include "ide/app/support/KzString.h"
#include "platform/app/Message.h"
#include "platform/interface/Menu.h"
#include "platform/storage/Directory.h"
#include "platform/storage/Entry.h"
#include "platform/storage/Path.h"

namespace {

// An add-on image that gave a builder or a linker.
struct AddOnRec {
  image_id image = -1;
  KzPlugInBuilder* builder = nullptr;
  KzPlugInLinker* linker = nullptr;
};

constexpr int32_t kMaxBuildersPerAddOn = 100;
constexpr int32_t kToolNameSize = 1000;
constexpr int32_t kLinkerNameSize = 256;

// The lock guards the count of keepers, the loading, the emptying and the project notices. The
// lists keep the order in which the add-ons loaded, and the indexes given to GetLinker and
// GetAddOn count in that order.
struct Keeper {
  QoLocker lock{"keeper"};
  KzList<KzPlugInBuilder*> builders{20};
  KzList<KzPlugInLinker*> linkers{20};
  KzList<BuilderRec*> chains{20};
  KzList<AddOnRec*> addOns{20};
  // The keepers that live now.
  int32_t keepers = 0;
};

// Made at the first call and never deleted, so the lock and the lists stay usable for a keeper
// that goes late, while the process is ending.
Keeper& TheKeeper() {
  static auto* keeper = new Keeper;
  return *keeper;
}

std::string ToolNameOf(KzPlugInBuilder* plugIn, int32_t stage, int32_t action) {
  KzString name;
  KzPlugInKeeper::GetToolName(plugIn, &name, stage, action);
  return name.data;
}

// A builder's chain is found by its tool for its own first action, a linker's by its link tool.
std::string ChainName(KzPlugInBuilder* plugIn, bool isLinker) {
  // Stage -1 makes GetToolName choose the stage and action itself, and the 0 is ignored. A linker
  // is asked with the same stage and action that FindLinker uses.
  return isLinker ? ToolNameOf(plugIn, TargetStage::PostLink, ToolAction::Link)
                  : ToolNameOf(plugIn, -1, 0);
}

// A chain takes its name from its head, so a newcomer is compared with the heads only and hung on
// the tail. Two builders that both answer "cc" make one entry in the chains with two links, in
// load order.
void JoinChain(Keeper& keeper, KzPlugInBuilder* plugIn, bool isLinker) {
  std::string name = ChainName(plugIn, isLinker);
  // A plug-in without a tool name gets no chain, so no target record can name it. It stays in its
  // own list and still takes part in ValidatePrefs and ProjectChanged.
  if (name.empty()) return;
  auto* link = new BuilderRec{plugIn, nullptr, isLinker};
  for (int32_t i = 0; i < keeper.chains.CountItems(); i++) {
    BuilderRec* head = keeper.chains.ItemAt(i);
    if (ChainName(head->plugIn, head->isLinker) != name) continue;
    while (head->next) head = head->next;
    head->next = link;
    return;
  }
  keeper.chains.AddItem(link);
}

void ReportUnloaded(const std::string& name) {
  InfoStruct info;
  info.textOnly = 1;
  std::string text = "Couldn't load the add_on “Prefs_add_ons/" + name + "”.";
  std::strncpy(info.text, text.c_str(), sizeof info.text - 1);
  QoMessage row(kAddInfoMessages);
  row.AddData("InfoStruct", kInfoStructType, &info, sizeof info);
  if (KzMessageWindow* window = KzMessageWindow::Instance()) {
    window->PostMessage(&row);
    window->PostMessage(kShowAndActivate);
  }
}

// Copies every item of each field of that type; with `replace` the field of that name that `to`
// holds goes first.
void CopyFields(const QoMessage& from, QoMessage* to, type_code type, bool replace) {
  for (int32_t i = 0; i < from.CountNames(type); i++) {
    const char* name;
    type_code found;
    int32_t count;
    if (from.GetInfo(type, i, &name, &found, &count) != QO_OK) continue;
    // Without this, AddData would append to the old items: a field with two old items and three
    // new ones would end with five. The name belongs to `from`, so it outlives the removal as long
    // as the two messages are different ones.
    if (replace) to->RemoveName(name);
    for (int32_t item = 0; item < count; item++) {
      const void* data;
      ssize_t size;
      if (from.FindData(name, found, item, &data, &size) == QO_OK)
        to->AddData(name, found, data, size_t(size), false);
    }
  }
}

// A plug-in that names no linker fits every project. One that names a linker fits only a project
// whose linker has exactly that name, so an empty project name leaves just the plug-ins without
// one.
bool LinkerNameFits(KzPlugInBuilder* plugIn, const char* projectLinker) {
  const char* own = plugIn->GetLinkerName();
  return !own || !*own || std::strcmp(own, projectLinker) == 0;
}

}  // namespace

KzPlugInKeeper::KzPlugInKeeper() {
  Keeper& keeper = TheKeeper();
  QoAutolock hold(keeper.lock);
  // The lock is held through the loading, so a second keeper made meanwhile waits and then finds
  // full lists. The count goes up even when nothing could be loaded, and no later keeper tries
  // again until all have gone.
  if (keeper.keepers++ == 0) LoadPlugIns();
}

KzPlugInKeeper::~KzPlugInKeeper() {
  Keeper& keeper = TheKeeper();
  QoAutolock hold(keeper.lock);
  if (--keeper.keepers > 0) return;
  for (int32_t i = 0; i < keeper.builders.CountItems(); i++) delete keeper.builders.ItemAt(i);
  keeper.builders.MakeEmpty();
  for (int32_t i = 0; i < keeper.addOns.CountItems(); i++) delete keeper.addOns.ItemAt(i);
  keeper.addOns.MakeEmpty();
  // Target records made before name these chains: they stay, without their builders.
  for (int32_t i = 0; i < keeper.chains.CountItems(); i++) {
    // Only the builders were deleted above, so only their links are cleared; a linker is not
    // deleted here and its link stays valid. Code that reaches a plug-in through a target record
    // must therefore test for null, as LocateToolPath does.
    for (BuilderRec* link = keeper.chains.ItemAt(i); link; link = link->next) {
      if (!link->isLinker) link->plugIn = nullptr;
    }
  }
  keeper.chains.MakeEmpty();
  keeper.linkers.MakeEmpty();
}

void KzPlugInKeeper::LoadPlugIns() {
  const QoDirectory* ideFolder = IDEDirectory();
  if (!ideFolder) return;
  QoDirectory plugins, addOns;
  if (OpenSubdirectory(const_cast<QoDirectory*>(ideFolder), "plugins", &plugins) != QO_OK ||
      OpenSubdirectory(&plugins, "Prefs_add_ons", &addOns) != QO_OK)
    return;

  // In name order, links not followed: each file is an image.
  struct Visitor : KzDirIteratorFunc {
    bool operator()(const QoEntry* entry, int32_t, QoDirectory*) override {
      QoPath path;
      if (entry->GetPath(&path) == QO_OK) LoadImage(path.Path(), entry->Name().c_str());
      return true;
    }
  } visitor;
  IterateDirectory(&addOns, &visitor, kIterateFiles, false);
  BuildChains();
}

// Runs inside the constructor's lock and takes none itself. One image may give many builders and
// one linker; the keeper holds on to the image if it gave at least one of them.
void KzPlugInKeeper::LoadImage(const char* path, const char* name) {
  Keeper& keeper = TheKeeper();
  image_id image = load_add_on(path);
  if (image < 0) return;
  auto* record = new AddOnRec{image};
  bool gave = false;

  void* symbol;
  if (get_image_symbol(image, kMakePlugInBuilderName, &symbol) == QO_OK) {
    auto make = reinterpret_cast<MakePlugInBuilderFunc>(symbol);
    // The add-on is asked for index 0, 1, 2 and so on until it answers with an error. A null
    // builder with QO_OK is skipped and the next index is still asked; the limit ends the loop for
    // an add-on that never answers with an error.
    for (int32_t index = 0; index < kMaxBuildersPerAddOn; index++) {
      KzPlugInBuilder* builder = nullptr;
      if (make(index, &builder) != QO_OK) break;
      record->builder = builder;
      if (builder) {
        keeper.builders.AddItem(builder);
        gave = true;
      }
    }
  }
  if (get_image_symbol(image, kMakePlugInLinkerName, &symbol) == QO_OK) {
    KzPlugInLinker* linker = nullptr;
    if (reinterpret_cast<MakePlugInLinkerFunc>(symbol)(&linker) == QO_OK && linker) {
      keeper.linkers.AddItem(linker);
      record->linker = linker;
      gave = true;
    }
  }
  if (gave) {
    keeper.addOns.AddItem(record);
    return;
  }
  delete record;
  // Unloading is possible here because no list holds an object from this image. Once a builder or
  // linker was kept, its code lives in the image, which must then stay loaded.
  unload_add_on(image);
  ReportUnloaded(name);
}

void KzPlugInKeeper::BuildChains() {
  Keeper& keeper = TheKeeper();
  // Builders join before linkers, so where both have the same tool name the builder is the head
  // and the linker follows it.
  for (int32_t i = 0; i < keeper.builders.CountItems(); i++)
    JoinChain(keeper, keeper.builders.ItemAt(i), false);
  for (int32_t i = 0; i < keeper.linkers.CountItems(); i++)
    JoinChain(keeper, keeper.linkers.ItemAt(i), true);
}

void KzPlugInKeeper::GetToolName(KzPlugInBuilder* plugIn, KzString* out, int32_t stage,
                                 int32_t action) {
  // The given action is replaced in this case. A plug-in that handles link and post-link is asked
  // for its link tool, as link comes first in the order; one that handles none of the four is
  // asked for its compile tool.
  if (stage == -1) {
    // The first of compile, precompile, link and post-link that the plug-in handles.
    static constexpr int32_t kOrder[] = {ToolAction::Compile, ToolAction::Precompile,
                                         ToolAction::Link, ToolAction::PostLink};
    int32_t actions = plugIn->GetActions();
    action = ToolAction::Compile;
    for (int32_t each : kOrder) {
      if (actions & each) {
        action = each;
        break;
      }
    }
    stage = ToolAction_Stage(action);
  }
  char buffer[kToolNameSize] = {};
  if (plugIn->GetToolName(buffer, kToolNameSize, stage, action) != QO_OK) {
    *out = "";
    return;
  }
  // The plug-in may have filled the whole buffer, so the end is set before the search. Only the
  // part after the last slash is kept: "bin/cc" gives "cc", and a name without a slash stays
  // whole.
  buffer[kToolNameSize - 1] = 0;
  const char* slash = std::strrchr(buffer, '/');
  *out = slash ? slash + 1 : buffer;
}

KzPlugInLinker* KzPlugInKeeper::FindLinker(const char* toolName) {
  Keeper& keeper = TheKeeper();
  for (int32_t i = 0; i < keeper.linkers.CountItems(); i++) {
    KzPlugInLinker* linker = keeper.linkers.ItemAt(i);
    char name[kLinkerNameSize] = {};
    // The name is compared as the linker gives it, any folder included, unlike the names of the
    // chains, which GetToolName cuts to the last part.
    if (linker->GetToolName(name, kLinkerNameSize, TargetStage::PostLink, ToolAction::Link) ==
            QO_OK &&
        std::strncmp(name, toolName, kLinkerNameSize) == 0)
      return linker;
  }
  return nullptr;
}

bool KzPlugInKeeper::GetLinker(KzPlugInLinker** out, int32_t index) {
  Keeper& keeper = TheKeeper();
  if (index < 0 || index >= keeper.linkers.CountItems()) return false;
  *out = keeper.linkers.ItemAt(index);
  return true;
}

bool KzPlugInKeeper::GetAddOn(image_id* image, int32_t index, KzPlugInLinker** linker) {
  Keeper& keeper = TheKeeper();
  if (index < 0 || index >= keeper.addOns.CountItems()) return false;
  AddOnRec* record = keeper.addOns.ItemAt(index);
  *image = record->image;
  // The linker is null for an add-on that gave only builders, so a true result does not promise
  // one.
  if (linker) *linker = record->linker;
  return true;
}

void KzPlugInKeeper::GetToolNames(QoList* out) {
  Keeper& keeper = TheKeeper();
  for (int32_t i = 0; i < keeper.chains.CountItems(); i++) {
    BuilderRec* head = keeper.chains.ItemAt(i);
    // Each name is a copy from strdup: whoever empties the list must release them with free.
    out->AddItem(strdup(ChainName(head->plugIn, head->isLinker).c_str()));
  }
}

void KzPlugInKeeper::BuildLinkerMenu(QoMenu* menu) {
  Keeper& keeper = TheKeeper();
  if (keeper.linkers.IsEmpty()) {
    auto* item = new QoMenuItem("<no plugins installed>", new QoMessage(kTargetLinkerChosen));
    item->SetEnabled(false);
    item->SetMarked(true);
    menu->AddItem(item);
    menu->SetEnabled(false);
    return;
  }
  // The items follow the order of the linkers, so in a menu that was empty before, the item's
  // position is the index for GetLinker.
  for (int32_t i = 0; i < keeper.linkers.CountItems(); i++) {
    menu->AddItem(new QoMenuItem(keeper.linkers.ItemAt(i)->GetTargetName(),
                                 new QoMessage(kTargetLinkerChosen)));
  }
}

// The result can be shorter than `count`, so its indexes need not match those of the rows. The
// records are new and the keeper holds no pointer to them.
void KzPlugInKeeper::MakeTargetRecs(const TargetRec* rows, int32_t count, QoList* out) {
  Keeper& keeper = TheKeeper();
  out->MakeEmpty();
  if (keeper.chains.IsEmpty()) return;
  for (int32_t i = 0; i < count; i++) {
    const TargetRec& row = rows[i];
    // The tool name may fill its field without a closing zero, so its length is bounded by the
    // field.
    std::string tool(row.toolName, strnlen(row.toolName, sizeof row.toolName));
    BuilderRec* chain = nullptr;
    // A row without a tool counts as found and gets a record with a null chain. A row whose tool
    // no chain has is dropped.
    bool found = tool.empty();
    for (int32_t j = 0; j < keeper.chains.CountItems() && !found; j++) {
      BuilderRec* head = keeper.chains.ItemAt(j);
      if (ChainName(head->plugIn, head->isLinker) == tool) {
        chain = head;
        found = true;
      }
    }
    if (found) out->AddItem(new ProjectTargetRec{chain, row});
  }
}

bool KzPlugInKeeper::ValidatePrefs(QoMessage* settings) {
  Keeper& keeper = TheKeeper();
  bool changed = false;
  auto validate = [&](KzPlugInBuilder* plugIn) {
    QoMessage scratch;
    // Each plug-in sees only the fields of its own type, in a copy. The copy goes back only when
    // the plug-in reports a change, and before the next plug-in is asked, so later ones see the
    // corrected values.
    CopyFields(*settings, &scratch, plugIn->GetPrefsType(), false);
    if (!plugIn->ValidatePrefs(&scratch)) return;
    changed = true;
    CopyFields(scratch, settings, QO_ANY_TYPE, true);
  };
  for (int32_t i = 0; i < keeper.builders.CountItems(); i++) validate(keeper.builders.ItemAt(i));
  for (int32_t i = 0; i < keeper.linkers.CountItems(); i++) validate(keeper.linkers.ItemAt(i));
  return changed;
}

void KzPlugInKeeper::ProjectChanged(int32_t kind, KzProject* project) {
  Keeper& keeper = TheKeeper();
  QoAutolock hold(keeper.lock);
  // Without a project the name is empty, and only plug-ins that name no linker are told.
  std::string linkerName = project ? project->GetLinkerName() : "";
  for (int32_t i = 0; i < keeper.builders.CountItems(); i++) {
    KzPlugInBuilder* builder = keeper.builders.ItemAt(i);
    if (LinkerNameFits(builder, linkerName.c_str())) builder->ProjectChanged(kind, project);
  }
  for (int32_t i = 0; i < keeper.linkers.CountItems(); i++) {
    KzPlugInLinker* linker = keeper.linkers.ItemAt(i);
    if (LinkerNameFits(linker, linkerName.c_str())) linker->ProjectChanged(kind, project);
  }
}

namespace {

// The full path of a named tool: a path as it stands, else the tools folder's or the programs
// folder's file of that name, else one in the IDE's fixed tools folder.
std::string LocateToolPath(KzPlugInBuilder* plugIn, int32_t stage, int32_t action) {
  if (!plugIn) return {};
  char name[kToolNameSize] = {};
  if (plugIn->GetToolName(name, kToolNameSize, stage, action) != QO_OK) return {};
  name[kToolNameSize - 1] = 0;
  if (!*name) return {};
  // LocateTool writes into the string's own buffer, which is then cut at the first zero so that
  // the result has no padding.
  std::string path(QO_PATH_NAME_LENGTH + kToolNameSize, '\0');
  if (!LocateTool(name, path.data(), path.size())) return {};
  path.resize(std::strlen(path.c_str()));
  return path;
}

}  // namespace

std::string FindToolPath(const ProjectTargetRec* target, int32_t stage, int32_t action) {
  if (!target || !target->chain) return {};
  return LocateToolPath(target->chain->plugIn, stage, action);
}

std::string FindLinkerToolPath(KzPlugInLinker* linker, int32_t stage, int32_t action) {
  return LocateToolPath(linker, stage, action);
}
