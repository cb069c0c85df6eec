// Menus and their items. A menu owns its items, and an item its submenu. While a menu is open, the
// thread that opened it does nothing else.
#pragma once

#include "platform/interface/Controls.h"

class QoMenu;

enum menu_layout { QO_ITEMS_IN_ROW, QO_ITEMS_IN_COLUMN };

// As a frame's height.
constexpr float QO_MENU_BAR_HEIGHT = 25;

// Choosing it sends its message with pointer "source" and int32 "index".
class QoMenuItem : public QoInvoker {
 public:
  QoMenuItem(const char* label, QoMessage* message, char shortcut = 0, uint32_t modifiers = 0);
  // Its label is the submenu's name. With a message it can also be chosen itself.
  explicit QoMenuItem(QoMenu* submenu, QoMessage* message = nullptr);
  ~QoMenuItem() override;

  const char* Label() const { return label_.c_str(); }
  void SetLabel(const char* label);
  // False also when a menu above it is disabled.
  bool IsEnabled() const;
  void SetEnabled(bool enabled);
  bool IsMarked() const { return marked_; }
  void SetMarked(bool marked);
  // Command is always among the modifiers of a shortcut; 0 is no shortcut.
  void SetShortcut(char shortcut, uint32_t modifiers);
  char Shortcut(uint32_t* modifiers = nullptr) const;

  QoMenu* Menu() const { return menu_; }
  QoMenu* Submenu() const { return submenu_.get(); }
  // In its menu, as that was last shown.
  QoRect Frame() const { return frame_; }

  // Acts as if the user had chosen it. `window` gets the message when there is no target.
  void Invoke(const QoHandler* window);

 protected:
  virtual void GetContentSize(float* width, float* height);
  // Draws from the menu's pen, which is at the content's top left corner, in its high colour.
  virtual void DrawContent();
  virtual bool IsSeparator() const { return false; }

 private:
  friend class QoMenu;
  friend class MenuTracker;

  std::string ShortcutText() const;
  void Changed();

  std::string label_;
  QoMenu* menu_ = nullptr;
  std::unique_ptr<QoMenu> submenu_;
  QoRect frame_;
  char shortcut_ = 0;
  uint32_t modifiers_ = 0;
  bool enabled_ = true;
  bool marked_ = false;
};

class QoSeparatorItem : public QoMenuItem {
 public:
  QoSeparatorItem() : QoMenuItem("", nullptr) { SetEnabled(false); }

 protected:
  bool IsSeparator() const override { return true; }
};

class QoMenu : public QoView {
 public:
  explicit QoMenu(const char* name, menu_layout layout = QO_ITEMS_IN_COLUMN);
  ~QoMenu() override;

  bool AddItem(QoMenuItem* item) { return AddItem(item, CountItems()); }
  bool AddItem(QoMenuItem* item, int32_t index);
  bool AddItem(QoMenu* submenu) { return AddItem(submenu, CountItems()); }
  bool AddItem(QoMenu* submenu, int32_t index);
  bool AddSeparatorItem() { return AddItem(new QoSeparatorItem); }
  // The caller then owns the item.
  QoMenuItem* RemoveItem(int32_t index);
  bool RemoveItem(QoMenuItem* item) { return RemoveItem(IndexOf(item)); }

  int32_t CountItems() const { return items_.size(); }
  QoMenuItem* ItemAt(int32_t index) const;
  QoMenu* SubmenuAt(int32_t index) const;
  int32_t IndexOf(const QoMenuItem* item) const;
  // These two also search the submenus.
  QoMenuItem* FindItem(uint32_t command) const;
  QoMenuItem* FindItem(const char* label) const;
  QoMenuItem* FindMarked() const;

  QoMenuItem* Superitem() const { return superitem_; }
  QoMenu* Supermenu() const { return superitem_ ? superitem_->Menu() : nullptr; }

  // For the items that it has now, not those of its submenus.
  void SetTargetForItems(QoMessenger target);
  bool IsEnabled() const;
  void SetEnabled(bool enabled);
  // Choosing or marking an item then unmarks the others.
  void SetRadioMode(bool on) { radioMode_ = on; }
  bool IsRadioMode() const { return radioMode_; }
  // The item or field that opens the menu then shows the marked item's label. Implies radio mode.
  void SetLabelFromMarked(bool on);

  void Draw(QoRect update) override;

 protected:
  QoMenu(QoRect frame, const char* name, uint32_t resizingMode, menu_layout layout);

  // Gives the items their frames, and returns the bounds that hold them.
  virtual QoRect LayOutItems();
  void SetItemFrame(int32_t index, QoRect frame) { items_[index]->frame_ = frame; }
  QoMenuItem* FindShortcut(char key, uint32_t modifiers) const;

 private:
  friend class MenuTracker;
  friend class QoMenuField;
  friend class QoMenuItem;

  template <class Test>
  QoMenuItem* Search(Test test) const;
  const char* Title() const;
  void Changed();
  QoRect LayOutRow();
  QoRect LayOutColumn();
  void DrawItem(QoMenuItem& item);
  void DrawColumnMarks(QoMenuItem& item, rgb_color color);
  void DrawOverflow();

  std::vector<std::unique_ptr<QoMenuItem>> items_;
  QoMenuItem* superitem_ = nullptr;
  QoMenuItem* highlighted_ = nullptr;
  QoView* field_ = nullptr;
  menu_layout layout_;
  float minimumWidth_ = 0;
  bool enabled_ = true;
  bool radioMode_ = false;
  bool labelFromMarked_ = false;
};

// It becomes its window's key menu bar.
class QoMenuBar : public QoMenu {
 public:
  // One that resizes to fit takes the usual height, and the parent's width if it follows both
  // sides. In one that doesn't, a single item fills the frame.
  QoMenuBar(QoRect frame, const char* name,
            uint32_t resizingMode = QO_FOLLOW_LEFT_RIGHT | QO_FOLLOW_TOP,
            menu_layout layout = QO_ITEMS_IN_ROW, bool resizeToFit = true);

  void AttachedToWindow() override;
  void Draw(QoRect update) override;
  void MouseDown(QoPoint where) override;

  // For the window: false when no item has the shortcut, or no menu the initial ('\0' for any).
  bool InvokeShortcut(char key, uint32_t modifiers);
  bool OpenByKey(char initial);

 protected:
  QoRect LayOutItems() override;

 private:
  void Track(int32_t index, bool byKey);

  bool resizeToFit_;
};

class QoPopUpMenu : public QoMenu {
 public:
  explicit QoPopUpMenu(const char* name, bool radioMode = true, bool labelFromMarked = true,
                       menu_layout layout = QO_ITEMS_IN_COLUMN);

  // Opens the menu at a point of the screen and waits for the user: the item chosen, or null. It
  // stays open when the button is released where it went down, or within `clickToOpen`.
  QoMenuItem* Go(QoPoint where, bool deliverMessage = false, QoRect clickToOpen = {});

  // Where the menu opens when it is the submenu of a bar; by default below its item.
  virtual std::optional<QoPoint> ScreenLocation() { return std::nullopt; }
};

// A label, and a button that opens a menu, which it owns.
class QoMenuField : public QoControl {
 public:
  QoMenuField(QoRect frame, const char* name, const char* label, QoMenu* menu,
              uint32_t resizingMode = QO_FOLLOW_LEFT_TOP, uint32_t flags = QO_CONTROL_FLAGS);

  QoMenu* Menu() const { return menu_.get(); }
  // Where the label ends and the button begins; at first the middle, or 0 without a label.
  void SetDivider(float divider);
  QoRect ButtonFrame() const;

  void Draw(QoRect update) override;
  void MouseDown(QoPoint) override { Activate(); }
  void KeyDown(const char* bytes, int32_t numBytes) override;

 protected:
  void Activate() override;

 private:
  std::unique_ptr<QoMenu> menu_;
  float divider_;
};
