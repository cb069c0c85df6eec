// Keepers of the add-ons in one process: the settings windows of tests and of the IDE each make
// one, and the add-ons must stay whole through every order of making and deleting them. A program
// of its own, so that no other test's keeper is alive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ide/addons/KzProject.h"
#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/PlugInKeeper.h"
#include "ide/app/support/KzList.h"
#include "ide/app/support/KzString.h"
#include "ide/build/folders/IdeDirectories.h"
#include "ide/build/messages/MessageItems.h"
#include "ide/build/messages/MessageView.h"
#include "platform/app/Application.h"
#include "platform/app/List.h"
#include "tests/ide/build/ScratchFolder.h"
#include "tests/platform/driver/Driver.h"

namespace {

class MessagesApp : public QoApplication {
 public:
  MessagesApp() : QoApplication("application/x-vnd.test-keepers") {}
  void ReadyToRun() override { new KzMessageWindow; }
};

class PlugInKeeperTest : public testing::Test {
 protected:
  void SetUp() override {
    // Every add-on that the IDE installs.
    ide.MakeFolder("plugins/Prefs_add_ons");
    for (const auto& image : std::filesystem::directory_iterator(ADD_ONS_FOLDER)) {
      std::filesystem::copy_file(
          image.path(), ide.Path("plugins/Prefs_add_ons/") + image.path().filename().string());
    }
    // Named to load between the two that give builders and linkers.
    std::filesystem::copy_file(EMPTY_ADD_ON, ide.Path("plugins/Prefs_add_ons/KzccTools panels"));
    InitIDEDirectoriesAt(ide.Path().c_str(), "/bin", ide.Path().c_str());
    driver.Launch<MessagesApp>();
    driver.WaitFor("the message window", [] { return KzMessageWindow::Instance() != nullptr; });
  }

  // The information rows of the message window.
  std::vector<std::string> InfoRows() {
    KzMessageWindow::AwaitPostedMessages();
    KzMessageWindow* messages = KzMessageWindow::Instance();
    return driver.Locked(messages, [&] {
      std::vector<std::string> texts;
      auto* list = dynamic_cast<KzMessageView*>(messages->FindView("Message View"));
      for (int32_t i = 0; list && i < list->CountRows(); ++i) {
        if (list->ShownRow(i)->Kind() == kMessageKindInfo)
          texts.push_back(list->ShownRow(i)->text.data);
      }
      return texts;
    });
  }

  // The images that the keepers hold.
  static int32_t Images() {
    int32_t count = 0;
    image_id image;
    while (KzPlugInKeeper::GetAddOn(&image, count, nullptr)) count++;
    return count;
  }

  // The chains' tool names, as the target panel lists them.
  static std::vector<std::string> ToolNames() {
    QoList names;
    KzPlugInKeeper::GetToolNames(&names);
    std::vector<std::string> texts;
    for (int32_t i = 0; i < names.CountItems(); i++) {
      texts.emplace_back(static_cast<char*>(names.ItemAt(i)));
      free(names.ItemAt(i));
    }
    return texts;
  }

  // The tool that a record for a row of that tool names, asked of the chain's builder.
  static std::string ToolOfRow(const char* tool) {
    TargetRec row = {};
    row.stage = TargetStage::Compile;
    std::strcpy(row.toolName, tool);
    KzList<ProjectTargetRec*> records(4);
    KzPlugInKeeper::MakeTargetRecs(&row, 1, &records);
    std::string name;
    if (records.CountItems() == 1 && records.ItemAt(0)->chain) {
      KzString found;
      KzPlugInKeeper::GetToolName(records.ItemAt(0)->chain->plugIn, &found, -1, 0);
      name = found.data;
      // One builder per tool, not one per keeper.
      EXPECT_EQ(records.ItemAt(0)->chain->next, nullptr) << tool;
    }
    for (int32_t i = 0; i < records.CountItems(); i++) delete records.ItemAt(i);
    return name;
  }

  ScratchFolder ide;
  Driver driver;
};

// Conchpanelx86's builder, KzccTools' two and its linker, then KzccToolsppc's linker.
const std::vector<std::string> kChains = {"sh", "kzccx86", "kzccppc", "kzldx86", "kzldppc"};

TEST_F(PlugInKeeperTest, KeepersShareTheAddOnsInEveryOrder) {
  auto first = std::make_unique<KzPlugInKeeper>();
  EXPECT_EQ(ToolNames(), kChains);
  // The image that gave nothing is told of and let go; the others stay.
  EXPECT_EQ(Images(), 3);
  EXPECT_EQ(InfoRows(),
            std::vector<std::string>{"Couldn't load the add_on “Prefs_add_ons/KzccTools panels”."});
  auto second = std::make_unique<KzPlugInKeeper>();
  EXPECT_EQ(ToolNames(), kChains);
  EXPECT_EQ(Images(), 3);
  EXPECT_EQ(ToolOfRow("kzccppc"), "kzccppc");

  // The first goes while the second still serves.
  first.reset();
  EXPECT_EQ(ToolNames(), kChains);
  EXPECT_EQ(ToolOfRow("kzccx86"), "kzccx86");
  KzPlugInLinker* linker = KzPlugInKeeper::FindLinker("kzldppc");
  ASSERT_NE(linker, nullptr);
  // A project's records of its target rows, made while the add-ons stand.
  TargetRec row = {};
  std::strcpy(row.toolName, "kzccx86");
  KzList<ProjectTargetRec*> held(4);
  KzPlugInKeeper::MakeTargetRecs(&row, 1, &held);
  ASSERT_EQ(held.CountItems(), 1);

  // With none left the add-ons are gone; a new keeper loads them again, and a linker that a
  // project still holds goes on answering.
  second.reset();
  EXPECT_EQ(ToolNames(), std::vector<std::string>{});
  EXPECT_EQ(KzPlugInKeeper::FindLinker("kzldppc"), nullptr);
  EXPECT_STREQ(linker->GetLinkerName(), "kzldppc");
  // The record stays readable and names no builder any more, so no job asks one.
  ASSERT_NE(held.ItemAt(0)->chain, nullptr);
  EXPECT_EQ(held.ItemAt(0)->chain->plugIn, nullptr);
  EXPECT_EQ(FindToolPath(held.ItemAt(0), TargetStage::Compile, ToolAction::Compile), "");
  delete held.ItemAt(0);
  KzPlugInKeeper third;
  EXPECT_EQ(ToolNames(), kChains);
  EXPECT_EQ(ToolOfRow("kzldx86"), "kzldx86");
  EXPECT_NE(KzPlugInKeeper::FindLinker("kzldppc"), nullptr);
}

// A settings check hands each add-on its fields whole, and gives back every item of them.
TEST_F(PlugInKeeperTest, ASettingsCheckKeepsEveryItemOfAField) {
  KzPlugInKeeper keeper;
  constexpr type_code kKzccType = FourCC("KzTo");
  QoMessage settings;
  settings.AddData("KzccTools kzccx86", kKzccType, "-O1", 4, false);
  settings.AddData("KzccTools kzccx86", kKzccType, "-g", 3, false);
  settings.AddInt32("Other", 7);
  EXPECT_TRUE(KzPlugInKeeper::ValidatePrefs(&settings)) << "the add-ons' other fields were missing";
  type_code type;
  int32_t count = 0;
  ASSERT_EQ(settings.GetInfo("KzccTools kzccx86", &type, &count), QO_OK);
  EXPECT_EQ(count, 2);
  const void* data;
  ssize_t size;
  ASSERT_EQ(settings.FindData("KzccTools kzccx86", kKzccType, 1, &data, &size), QO_OK);
  EXPECT_STREQ(static_cast<const char*>(data), "-g");
  EXPECT_TRUE(settings.HasData("KzccTools kzldx86", kKzccType));
  EXPECT_EQ(settings.GetInt32("Other", 0), 7);
  EXPECT_FALSE(KzPlugInKeeper::ValidatePrefs(&settings)) << "nothing left to add";
}

// A project of kzldx86, as the add-ons see it.
class LinkedProject : public KzProject {
 public:
  LinkedProject() : KzProject(nullptr) {}
  const char* GetLinkerName() override { return "kzldx86"; }
};

// An add-on that answers every index gives 100 builders, which form one chain; a link to its image
// loads nothing more; a project's events reach the builders of its linker or of every linker.
TEST_F(PlugInKeeperTest, BuildersOfOneToolFormOneChainAndHearTheirLinkersProjects) {
  std::filesystem::copy_file(MANY_BUILDERS_ADD_ON, ide.Path("plugins/Prefs_add_ons/Many"));
  ide.Link("plugins/Prefs_add_ons/Many link", ide.Path("plugins/Prefs_add_ons/Many"));
  KzPlugInKeeper keeper;
  TargetRec rows[2] = {};
  std::strcpy(rows[0].toolName, "kzmany");
  KzList<ProjectTargetRec*> records(4);
  KzPlugInKeeper::MakeTargetRecs(rows, 2, &records);
  ASSERT_EQ(records.CountItems(), 2);
  int32_t links = 0;
  for (BuilderRec* link = records.ItemAt(0)->chain; link; link = link->next) links++;
  EXPECT_EQ(links, 100);
  EXPECT_EQ(records.ItemAt(1)->chain, nullptr) << "a row without a tool has no builder";
  for (int32_t i = 0; i < records.CountItems(); i++) delete records.ItemAt(i);

  using ToldFunc = int32_t (*)();
  ToldFunc told = nullptr;
  image_id image;
  void* symbol;
  for (int32_t i = 0; KzPlugInKeeper::GetAddOn(&image, i, nullptr); i++) {
    if (get_image_symbol(image, "ManyBuildersTold", &symbol) == QO_OK)
      told = reinterpret_cast<ToldFunc>(symbol);
  }
  ASSERT_NE(told, nullptr);
  LinkedProject project;
  KzPlugInKeeper::ProjectChanged(KzProjectEvent::BuildStarting, &project);
  EXPECT_EQ(told(), 1 + 50) << "the one of every linker and the odd ones, of kzldx86";
  KzPlugInKeeper::ProjectChanged(KzProjectEvent::Closing, &project);
}

}  // namespace
