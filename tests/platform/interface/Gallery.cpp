/*
 * Builds a window from the kit's controls and reports their use as short words. Nearly every
 * control carries an action message with its word, which comes back to MessageReceived. Describe
 * turns it into the text to report, and for some words first runs an alert, a print job or the
 * file panel. Tests find controls by name or label and rely on the frames, the row order and the
 * text set here.
 */
#include "tests/platform/interface/Gallery.h"

#include "platform/interface/Alert.h"
#include "platform/interface/Menu.h"
#include "platform/interface/PrintJob.h"
#include "platform/interface/ScrollBar.h"
#include "platform/interface/TextView.h"

namespace {

constexpr uint32_t kAction = FourCC("act!");  // string "word"

// The word is what gets reported, and it can differ from the label: "Save As…" reports "Save As".
QoMessage* Action(const char* word) {
  auto* message = new QoMessage(kAction);
  message->AddString("word", word);
  return message;
}

// Returns the menu it fills, so that a call can stand inside AddItem or a constructor.
QoMenu* MenuOf(QoMenu* menu, std::initializer_list<const char*> labels) {
  for (const char* label : labels) menu->AddItem(new QoMenuItem(label, Action(label)));
  return menu;
}

template <class Control>
Control* Add(QoView& parent, QoRect frame, const char* label) {
  // The name stays empty and the label serves as the word too, so a lookup has to go by the label.
  auto* control = new Control(frame, "", label, Action(label));
  parent.AddChild(control);
  return control;
}

QoPicture Dot(rgb_color color) {
  QoPicture picture;
  QoView recorder({}, "", QO_FOLLOW_NONE, 0);
  recorder.BeginPicture(&picture);
  // From 4 to 17 is 14 pixels, and a radius of half that rounds the square into a disc.
  recorder.DrawShape(RoundRectShape{{4, 4, 17, 17}, 7, true}, color);
  recorder.EndPicture();
  return picture;
}

}  // namespace

Gallery::Gallery(std::function<void(const std::string&)> report)
    : QoWindow({40, 40, 579, 429}, "Gallery", QO_DOCUMENT_WINDOW, 0), report_(std::move(report)) {
  AddMenus();
  AddChoices();
  AddFields();
  AddListAndText();
  AddButtons();
}

void Gallery::AddMenus() {
  auto* file = new QoMenu("File");
  file->AddItem(new QoMenuItem("Open…", Action("Open"), 'O'));
  file->AddItem(MenuOf(new QoMenu("Open Recent"), {"Parser.cpp", "Scanner.cpp"}));
  file->AddSeparatorItem();
  file->AddItem(new QoMenuItem("Save", Action("Save"), 'S'));
  file->FindItem("Save")->SetEnabled(false);
  // Shares the letter S with Save; the shift key tells them apart.
  file->AddItem(new QoMenuItem("Save As…", Action("Save As"), 'S', QO_SHIFT_KEY));
  file->AddItem(new QoMenuItem("Print…", Action("Print"), 'P'));
  QoMenu* view = MenuOf(new QoMenu("View"), {"Icons", "Details"});
  // In radio mode, choosing Details takes the mark from Icons.
  view->SetRadioMode(true);
  view->ItemAt(0)->SetMarked(true);

  auto* bar = new QoMenuBar(Bounds(), "bar");
  bar->AddItem(file);
  bar->AddItem(view);
  AddChild(bar);
}

// Frames inside the box count from its own corner. The radio buttons share it as their parent and
// so form one group, in which turning one on turns the others off.
void Gallery::AddChoices() {
  auto* box = new QoBox({14, 38, 249, 127}, "box");
  box->SetLabel("Build");
  AddChild(box);
  Add<QoCheckBox>(*box, {12, 20, 119, 37}, "Warnings")->SetValue(QO_CONTROL_ON);
  Add<QoCheckBox>(*box, {12, 41, 119, 58}, "Symbols");
  Add<QoCheckBox>(*box, {12, 62, 119, 79}, "Profile")->SetEnabled(false);
  Add<QoRadioButton>(*box, {128, 20, 229, 37}, "PowerPC")->SetValue(QO_CONTROL_ON);
  Add<QoRadioButton>(*box, {128, 41, 229, 58}, "x86");
  Add<QoRadioButton>(*box, {128, 62, 229, 79}, "Both")->SetEnabled(false);
}

void Gallery::AddFields() {
  auto* name = new QoTextControl({266, 44, 525, 67}, "name", "Name:", "Hello", Action("Name"));
  // Has no message and is disabled, so it reports nothing and Tab passes it by.
  auto* path = new QoTextControl({266, 74, 525, 97}, "path", "Folder:", "/boot/home", nullptr);
  auto* kind =
      new QoMenuField({266, 104, 525, 127}, "kind",
                      "Kind:", MenuOf(new QoPopUpMenu("none"), {"Application", "Library"}));
  name->SetDivider(52);
  path->SetDivider(52);
  path->SetEnabled(false);
  kind->SetDivider(52);
  kind->Menu()->ItemAt(0)->SetMarked(true);
  for (QoView* view : std::initializer_list<QoView*>{name, path, kind}) AddChild(view);
}

void Gallery::AddListAndText() {
  auto* list = new QoOutlineListView({16, 144, 233, 337}, "list", QO_FOLLOW_TOP_BOTTOM);
  for (const char* group : {"Sources", "Libraries"}) {
    // The vector owns the items and the list gets plain pointers, so an item must stay here while
    // the list uses it. Only the first group finds the vector empty, so Sources starts open and
    // Libraries folded, which shows eight rows.
    items_.push_back(std::make_unique<QoStringItem>(group, 0, items_.empty()));
    for (const char* file : {"Main", "Parser", "Scanner", "Symbols", "Types", "Writer"}) {
      items_.push_back(std::make_unique<QoStringItem>(file, 1));
    }
  }
  for (auto& item : items_) list->AddItem(item.get());
  // Selected before the selection message is set, so that building the window reports nothing.
  list->Select(2);
  list->SetSelectionMessage(Action("Select"));
  list->SetInvocationMessage(Action("Invoke"));
  AddChild(new QoScrollView("list frame", list, QO_FOLLOW_TOP_BOTTOM, 0, false, true));

  auto* text =
      new QoTextView({268, 144, 509, 255}, "text", {6, 4, 235, 0}, QO_FOLLOW_ALL, QO_NAVIGABLE);
  // At this width each paragraph takes two lines, and the last line break leaves an empty ninth.
  for (int i = 0; i < 4; i++) {
    text->Append(
        "The quick brown fox jumps over the lazy dog, “naïvely”… and lands on its feet.\n");
  }
  text->Select(0, 0);
  AddChild(new QoScrollView("text frame", text, QO_FOLLOW_ALL, 0, false, true));

  auto* colors = new QoColorControl({266, 272}, 8, "colors", Action("Color"));
  colors->SetColor(Look::kAccent);
  colors->SetResizingMode(QO_FOLLOW_BOTTOM);
  AddChild(colors);
}

void Gallery::AddButtons() {
  auto* row = new QoView({14, 352, 525, 377}, "row", QO_FOLLOW_LEFT_RIGHT | QO_FOLLOW_BOTTOM, 0);
  AddChild(row);
  row->AdoptColorBehind();
  const QoPicture off = Dot({170, 174, 182}), on = Dot({52, 168, 83});
  row->AddChild(
      new QoPictureButton({0, 2, 21, 23}, "dot", &off, &on, Action("Dot"), QO_TWO_STATE_BUTTON));
  row->AddChild(new QoStringView({26, 0, 200, 25}, "status", "Ready"));
  Add<QoButton>(*row, {252, 0, 333, 25}, "Revert")->SetEnabled(false);
  Add<QoButton>(*row, {341, 0, 422, 25}, "Ask…");
  Add<QoButton>(*row, {430, 0, 511, 25}, "Apply")->MakeDefault(true);
}

// Go returns the index of the chosen button, counted from 0 in the order given: "Don't Save" is 0,
// "Cancel" 1 and "Save" 2. The report comes only after the answer.
std::string Gallery::Ask() {
  auto* alert = new QoAlert("Closing", "Save the changes to “Parser.cpp” before closing it?",
                            "Don't Save", "Cancel", "Save", QO_WARNING_ALERT);
  alert->SetShortcut(0, 'd');
  alert->SetShortcut(1, QO_ESCAPE);
  return "Answer " + std::to_string(alert->Go());
}

std::string Gallery::Print() {
  QoPrintJob job("Gallery");
  // A cancelled dialog ends here, before any page is begun.
  if (job.ConfigJob() != QO_OK) return "Not printed";
  job.BeginJob();
  for (float top : {0, 64}) {
    job.DrawView(FindView("text"), {0, top, 241, top + 67}, {});
    job.SpoolPage();
  }
  // A file that can't be written shows up in this result.
  return job.CommitJob() == QO_OK ? "Printed" : "Print failed";
}

std::string Gallery::Describe(const QoMessage& message) {
  const std::string word = message.GetString("word");
  if (word == "Ask…") return Ask();
  if (word == "Print") return Print();
  // Showing the panel doesn't wait for a choice: "Open" is reported at once, and the files or the
  // cancel arrive later as messages of their own.
  if (word == "Open") openPanel_.Show();
  if (word == "Name") return word + ' ' + static_cast<QoTextControl*>(FindView("name"))->Text();
  // The list adds the index of the row to its message, which gives "Select 7", for instance.
  if (word == "Select" || word == "Invoke")
    return word + ' ' + std::to_string(message.GetInt32("index"));
  return word;
}

void Gallery::MessageReceived(QoMessage* message) {
  if (message->what == kAction) report_(Describe(*message));
  if (message->what == QO_CANCEL) report_("Cancelled");
  entry_ref ref;
  // Stops at the first index without a file, so a message with two files reports two and one with
  // none reports nothing.
  for (int32_t i = 0; message->FindRef("refs", i, &ref) == QO_OK; i++) report_("File " + ref.name);
}
