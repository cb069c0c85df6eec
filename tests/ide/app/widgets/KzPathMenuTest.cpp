/*
 * Drives the path menus, their pop-up and the picture menu widgets with simulated clicks and keys,
 * then checks labels, messages, open menus and pixels. The path tests need real files, so
 * KzPathMenuTest builds a small folder tree on the boot volume and removes it afterwards. What a
 * user chooses comes back as text in the fixture's journal, written by PathButton, by a Receiver
 * set as the items' target, or by NotingApp. Views are handed to Open first and then changed
 * inside Locked.
 */
#include "ide/app/widgets/KzPathMenu.h"

#include <filesystem>
#include <fstream>

#include "platform/interface/Bitmap.h"
#include "platform/interface/Window.h"
#include "platform/kernel/BootVolume.h"
#include "platform/storage/Entry.h"
#include "tests/ide/app/widgets/WidgetFixture.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kChosen = FourCC("Chsn");

// Joins the labels in menu order, so that one comparison checks names, number and order together.
std::string Labels(const QoMenu& menu) {
  std::string labels;
  for (int32_t index = 0; index < menu.CountItems(); ++index) {
    labels += (labels.empty() ? "" : ", ") + std::string(menu.ItemAt(index)->Label());
  }
  return labels;
}

// Also used for paths whose last part doesn't exist, such as gone.c; the ref can still name the
// folder that would hold it.
entry_ref RefOf(const std::string& path) {
  entry_ref ref;
  get_ref_for_path(path.c_str(), &ref);
  return ref;
}

// Opens a file's path pop-up when clicked, and carries out what is chosen.
class PathButton : public QoView {
 public:
  PathButton(const entry_ref& file, Journal& journal)
      : QoView(QoRect(10, 10, 109, 29), "path", QO_FOLLOW_NONE, QO_WILL_DRAW),
        file_(file),
        journal_(journal) {}

  void MouseDown(QoPoint) override {
    KzPathPopup popup("", &file_);
    // The view is 20 pixels high, so 22 puts the pop-up just below it. The item is used only while
    // popup is in scope.
    QoMenuItem* item = popup.Go(ConvertToScreen(QoPoint(0, 22)));
    journal_.Add(item ? item->Label() : "dismissed");
    // After a dismissal the item is null, and InvokeItem is called with it all the same.
    KzPathPopup::InvokeItem(item);
  }

 private:
  entry_ref file_;
  Journal& journal_;
};

// A picture of a colour, drawn without a window.
QoPicture* PictureOf(rgb_color color) {
  // Edges are inclusive, so this is 32 by 16 pixels, the size of the menu frame and the menu bars
  // that show the picture.
  QoView recorder(QoRect(0, 0, 31, 15), "recorder", QO_FOLLOW_NONE, 0);
  recorder.BeginPicture(new QoPicture);
  recorder.SetHighColor(color);
  recorder.FillRect(QoRect(0, 0, 31, 15));
  return recorder.EndPicture();
}

QoPopUpMenu* ChoiceMenu() {
  auto* menu = new QoPopUpMenu("flags");
  for (const char* label : {"Debug", "Release"}) {
    // Each message carries its item's label, which lets Receiver note which one was chosen.
    auto* message = new QoMessage(kChosen);
    message->AddString("label", label);
    menu->AddItem(new QoMenuItem(label, message));
  }
  return menu;
}

class Receiver : public QoHandler {
 public:
  explicit Receiver(Journal& journal) : journal_(journal) {}
  void MessageReceived(QoMessage* message) override {
    // An open-file message is noted by its code, since it carries a ref and no label.
    journal_.Add(message->what == kOpenFileMessage ? "open" : message->GetString("label"));
  }

 private:
  Journal& journal_;
};

class KzPathMenuTest : public WidgetFixture {
 protected:
  KzPathMenuTest() {
    // The depth below the volume's root is fixed, because the tests compare the whole list of
    // folders.
    folder_ = fs::path(boot_volume_root()) / "home" / "widgets-path-test" / "src";
    fs::create_directories(folder_);
    std::ofstream(folder_ / "main.c") << "int main;\n";
  }
  // The parent of src is removed, which also takes the bin folder and the opened file of the
  // pop-up test; home stays.
  ~KzPathMenuTest() override { fs::remove_all(folder_.parent_path()); }

  fs::path folder_;
};

TEST_F(KzPathMenuTest, AFileListsItsFoldersNearestFirstUpToItsVolume) {
  const entry_ref file = RefOf(folder_ / "main.c");
  KzPathMenu menu("File Path", &file);
  EXPECT_EQ(Labels(menu), "src, widgets-path-test, home, boot");
  for (int32_t index = 0; index < menu.CountItems(); ++index) {
    auto* item = dynamic_cast<KzIconMenuItem*>(menu.ItemAt(index));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->Icon());
    // Without a target of its own, an item sends to the menu that holds it.
    EXPECT_EQ(item->Messenger(), QoMessenger(&menu));
    entry_ref folder;
    ASSERT_EQ(item->Message()->FindRef("refs", &folder), QO_OK);
    EXPECT_EQ(item->Message()->what, QO_REFS_RECEIVED);
  }
  entry_ref nearest;
  menu.ItemAt(0)->Message()->FindRef("refs", &nearest);
  EXPECT_EQ(QoEntry(&nearest).HostPath(), folder_.string());
  entry_ref root;
  // The volume comes last: four labels put it at index 3.
  menu.ItemAt(3)->Message()->FindRef("refs", &root);
  EXPECT_EQ(QoEntry(&root).HostPath(), boot_volume_root());

  // At the root of a volume only the volume is left.
  const entry_ref atRoot = RefOf(boot_volume_root() + "/file");
  EXPECT_EQ(Labels(KzPathPopup("", &atRoot)), "boot");
  // Outside the boot volume the walk ends at the host's root, whose label is its path.
  const entry_ref onHostRoot = RefOf("/no-such-file");
  KzPathMenu host("", &onHostRoot);
  EXPECT_EQ(Labels(host), "/");
  EXPECT_TRUE(dynamic_cast<KzIconMenuItem*>(host.ItemAt(0))->Icon());

  // A volume that can't be had has no name and no icon.
  entry_ref gone = RefOf(folder_ / "gone");
  gone.device = -99;
  KzIconMenuItem unknown(&gone, -99, nullptr);
  EXPECT_STREQ(unknown.Label(), "boot");
  EXPECT_FALSE(unknown.Icon());
}

TEST_F(KzPathMenuTest, AnItemWithAnIconIsWiderAndAtLeastTwentyHigh) {
  // The using declarations make GetContentSize callable from the test and inherit the
  // constructors.
  struct Measured : KzIconMenuItem {
    using KzIconMenuItem::GetContentSize;
    using KzIconMenuItem::KzIconMenuItem;
  };
  QoMenu menu("sizes");
  const entry_ref file = RefOf(folder_ / "main.c");
  const entry_ref missing = RefOf(folder_ / "gone.c");
  // The cast gives the null a type, so that the constructor taking a message is chosen.
  auto* withIcon = new Measured(&file, "main.c", static_cast<QoMessage*>(nullptr));
  auto* without = new Measured(&missing, "main.c", static_cast<QoMessage*>(nullptr));
  menu.AddItem(withIcon);
  menu.AddItem(without);
  EXPECT_FALSE(without->Icon());
  float width, height, plainWidth, plainHeight;
  withIcon->GetContentSize(&width, &height);
  without->GetContentSize(&plainWidth, &plainHeight);
  // The icon adds 20 to the width but only sets a floor for the height: a plain height of 14
  // becomes 20, while 26 stays 26.
  EXPECT_EQ(width, plainWidth + 20);
  EXPECT_EQ(height, std::max(plainHeight, 20.0f));
}

TEST_F(KzPathMenuTest, ThePopUpOpensTheChosenFolderAndDoesNothingWhenDismissed) {
  // The desktop opens folders with this program, which notes what it is given.
  const fs::path bin = folder_.parent_path() / "bin";
  const fs::path opened = folder_.parent_path() / "opened";
  fs::create_directories(bin);
  // The script writes to a .part file and then renames it, so once the file called opened exists,
  // its line is complete.
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$1\" > '" << opened.string()
                                  << ".part'\nmv '" << opened.string() << ".part' '"
                                  << opened.string() << "'\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const std::string path = std::getenv("PATH");
  // Putting bin first makes this xdg-open win over an installed one. The old value is put back
  // below, as the environment is shared by the whole process.
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);

  auto* button = new PathButton(RefOf(folder_ / "main.c"), journal_);
  Open({button});
  driver_.Click(button);
  EXPECT_EQ(driver_.CountOpenMenus(), 1);
  driver_.PressKey(QO_ESCAPE);
  EXPECT_EQ(journal_.Take(), "dismissed");

  driver_.Click(button);
  driver_.ClickMenuItem("widgets-path-test");
  EXPECT_EQ(journal_.Take(), "widgets-path-test");
  // The folder is opened by another process, so the file has to be waited for before it is read.
  driver_.WaitFor("the folder to open", [&] { return fs::exists(opened); });
  std::string shown;
  std::getline(std::ifstream(opened), shown);
  EXPECT_EQ(shown, folder_.parent_path().string());
  setenv("PATH", path.c_str(), 1);

  // A null item and an item without a message must both be accepted.
  KzPathMenu::InvokeItem(nullptr);
  QoMenuItem silent("Nothing", nullptr);
  KzPathMenu::InvokeItem(&silent);
}

// An application that notes what its menus send it.
class NotingApp : public QoApplication {
 public:
  explicit NotingApp(Journal& journal) : QoApplication(kWidgetTestSignature), receiver_(journal) {}
  void MessageReceived(QoMessage* message) override { receiver_.MessageReceived(message); }

 private:
  Receiver receiver_;
};

class KzPathMenuAppTest : public WidgetFixture {
 protected:
  // The factory makes the fixture run a NotingApp, so messages sent to the application reach the
  // journal.
  KzPathMenuAppTest() : WidgetFixture([this] { return std::make_unique<NotingApp>(journal_); }) {}
};

TEST_F(KzPathMenuAppTest, AnOpenFileItemGoesToTheApplication) {
  auto* message = new QoMessage(kOpenFileMessage);
  const entry_ref file = RefOf("/tmp/main.c");
  message->AddRef("refs", &file);
  QoMenuItem item("main.c", message);
  InvokePathItem(&item);
  EXPECT_EQ(journal_.Take(), "open");

  // A message with another code must not be passed on to the application. Settling first gives a
  // stray one time to arrive before the journal is read.
  QoMenuItem other("other", new QoMessage(kChosen));
  InvokePathItem(&other);
  driver_.Settle();
  EXPECT_EQ(journal_.Take(), "");
}

TEST_F(KzPathMenuTest, ThePictureFieldOpensItsMenuByClickEnterOrSpaceWithTheFocus) {
  auto* field = new KzPictureMenuField(QoRect(10, 10, 209, 31), "flags",
                                       "Flags:", PictureOf({40, 120, 220}), ChoiceMenu());
  auto* other = new QoView(QoRect(10, 50, 50, 60), "other", QO_FOLLOW_NONE, QO_NAVIGABLE);
  Open({field, other});
  Receiver receiver(journal_);
  Locked([&] {
    // The handler joins the window before it becomes a target, and leaves it at the end of the
    // test because it is a local that dies before the window.
    window_->AddHandler(&receiver);
    field->Menu()->SetTargetForItems(&receiver);
    field->SetMenuFrame(QoRect(0, 0, 31, 15));
  });
  // At 110 pixels from the left the point is past the label and on the picture.
  EXPECT_EQ(driver_.PixelAt(driver_.PointIn(field, {110, 10})), rgb_color(40, 120, 220));

  driver_.Click(field);
  EXPECT_EQ(driver_.CountOpenMenus(), 1);
  driver_.ClickMenuItem("Release");
  EXPECT_EQ(journal_.Take(), "Release");

  Locked([&] { other->MakeFocus(true); });
  // Space must do nothing here, because the focus is on the other view.
  driver_.PressKey(QO_SPACE);
  EXPECT_EQ(driver_.CountOpenMenus(), 0);
  Locked([&] { field->MakeFocus(true); });
  driver_.Settle();
  // This point lies on the focus mark, near the field's top edge; it turns white again once the
  // focus leaves.
  const QoPoint mark = driver_.PointIn(field, {100, 1});
  EXPECT_EQ(driver_.PixelAt(mark), keyboard_navigation_color());
  for (char key : {QO_SPACE, QO_ENTER}) {
    driver_.PressKey(key);
    EXPECT_EQ(driver_.CountOpenMenus(), 1);
    driver_.PressKey(QO_ESCAPE);
  }
  EXPECT_EQ(journal_.Take(), "");
  Locked([&] { other->MakeFocus(true); });
  driver_.Settle();
  EXPECT_EQ(driver_.PixelAt(mark), rgb_color(255, 255, 255));
  Locked([&] { window_->RemoveHandler(&receiver); });
}

TEST_F(KzPathMenuTest, ThePictureMenuBarShowsAPictureAndOpensOnlyWhileEnabled) {
  // The first picture is shown while the bar is enabled, the second while it is disabled.
  auto* withPictures = new KzPictureMenuBar(QoRect(10, 10, 41, 25), "find", PictureOf({0, 160, 0}),
                                            PictureOf({160, 160, 160}));
  auto* bare = new KzPictureMenuBar(QoRect(10, 40, 41, 55), "bare", nullptr, nullptr);
  for (KzPictureMenuBar* bar : {withPictures, bare}) bar->AddItem(ChoiceMenu());
  Open({withPictures, bare});
  const QoPoint onPictures = driver_.PointIn(withPictures, {5, 5});
  const QoPoint onBare = driver_.PointIn(bare, {5, 5});
  EXPECT_EQ(driver_.PixelAt(onPictures), rgb_color(0, 160, 0));

  driver_.Click(onPictures);
  EXPECT_EQ(driver_.CountOpenMenus(), 1);
  driver_.PressKey(QO_ESCAPE);

  Locked([&] {
    withPictures->SetEnabled(false);
    bare->SetEnabled(false);
    // A bar without pictures shows its high colour instead, so a distinctive one is set to be
    // found in the pixel check.
    bare->SetHighColor({90, 0, 90});
    window_->FindView("find")->Invalidate();
    bare->Invalidate();
  });
  driver_.Settle();
  EXPECT_EQ(driver_.PixelAt(onPictures), rgb_color(160, 160, 160));
  EXPECT_EQ(driver_.PixelAt(onBare), rgb_color(90, 0, 90));
  driver_.Click(onBare);
  driver_.Click(onPictures);
  EXPECT_EQ(driver_.CountOpenMenus(), 0);
}

}  // namespace
