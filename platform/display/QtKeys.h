// Turns Qt's keys and buttons into those of QoOS.
#pragma once

#include <Qt>

#include "platform/display/Display.h"

class QKeyEvent;

uint32_t QtKeys_Modifiers(Qt::KeyboardModifiers modifiers);
uint32_t QtKeys_Buttons(Qt::MouseButtons buttons);

// Fills in the key, its characters and the modifiers as they are after it.
void QtKeys_Translate(const QKeyEvent& source, DisplayEvent& event);
