/*
 * Builds the pop-up menus for choosing a font and its size, and puts a given menu into a bold,
 * labelled field. Both builders add the items first and then set one target for the whole menu.
 */
#include "ide/settings/panels/FontMenus.h"

#include <string>

#include "ide/app/support/WindowHelpers.h"
#include "ide/settings/panels/EditorPanels.h"
#include "platform/interface/Font.h"
#include "platform/interface/Menu.h"

QoMenu* MakeFontMenu(QoHandler* target) {
  auto* menu = new QoPopUpMenu("Font Menu");
  for (const FontFamily& family : font_families()) {
    for (const std::string& style : family.styles) {
      QoFont font;
      font.SetFamilyAndStyle(family.name.c_str(), style.c_str());
      auto* message = new QoMessage(kFontChosen);
      // The code stands for family and style together, so the receiver needn't parse the item's
      // label.
      message->AddInt32("FontFamStyle", static_cast<int32_t>(font.FamilyAndStyle()));
      menu->AddItem(new QoMenuItem((family.name + " " + style).c_str(), message));
    }
  }
  menu->SetTargetForItems(QoMessenger(target));
  return menu;
}

QoMenu* MakeSizeMenu(const char* name, QoHandler* target) {
  auto* menu = new QoPopUpMenu(name);
  // The message holds no size; the number is only in the item's label.
  for (int size = 6; size <= 24; ++size)
    menu->AddItem(new QoMenuItem(std::to_string(size).c_str(), new QoMessage(kSizeChosen)));
  menu->SetTargetForItems(QoMessenger(target));
  return menu;
}

void AddMenuField(QoView* parent, QoRect frame, const char* label, QoMenu* menu, float divider) {
  auto* field = new QoMenuField(frame, "applytobar", label, menu);
  QoFont bold = QoFont::Bold();
  field->SetFont(&bold);
  field->SetDivider(divider);
  parent->AddChild(field);
}
