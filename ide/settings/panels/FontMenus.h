// The pop-up menus of font families and sizes that the "Font" and "Syntax Styling" panels share.
#pragma once

#include "platform/app/Geometry.h"

class QoHandler;
class QoMenu;
class QoView;

// One item per installed family and style, each sending kFontChosen with the pair's code as
// "FontFamStyle" to target.
QoMenu* MakeFontMenu(QoHandler* target);

// The sizes 6 to 24, each sending kSizeChosen to target.
QoMenu* MakeSizeMenu(const char* name, QoHandler* target);

// Adds to parent a bold menu field showing menu, its label divider at divider.
void AddMenuField(QoView* parent, QoRect frame, const char* label, QoMenu* menu, float divider);
