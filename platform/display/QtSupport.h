// What the Qt side of the display layer shares. Nothing outside this folder includes it.
#pragma once

#include <QRect>
#include <QString>
#include <cmath>
#include <functional>
#include <memory>

#include "platform/display/Display.h"
#include "platform/display/Typeface.h"

class QPainter;

inline QString ToQt(std::string_view text) { return QString::fromUtf8(text.data(), text.size()); }

inline QRect ToQt(QoRect rect) {
  return {QPoint(std::lround(rect.left), std::lround(rect.top)),
          QPoint(std::lround(rect.right), std::lround(rect.bottom))};
}

inline QoPoint FromQt(QPoint point) { return {float(point.x()), float(point.y())}; }
inline QoRect FromQt(QRect rect) { return {FromQt(rect.topLeft()), FromQt(rect.bottomRight())}; }

// Every thread calls this before it uses Qt, so that it may end while the process exits.
void QtThread_NoteUse();

// Runs a task on the display thread, after those handed over before. Call waits for it.
void QtThread_Post(std::function<void()> task);
void QtThread_Call(const std::function<void()>& task);

// The display of real windows. Made on the display thread.
std::unique_ptr<DisplayServer> QtDisplay_Create();

// Draws a text with the painter's pen, starting at a point of the baseline.
void QtFonts_Draw(QPainter& painter, const Typeface& face, QPointF start, std::string_view text);

// Draws on any of Qt's devices, leaving out the modes that need to read pixels back.
void QtCanvas_Draw(QPainter& painter, const Stroke& stroke, QoPoint origin, Clip clip);

// The dialogs behind the DisplayServer operations of the same names, for the display thread.
void QtDialogs_ShowFileDialog(DialogId dialog, const FileDialogRequest& request);
void QtDialogs_CloseFileDialog(DialogId dialog);
bool QtDialogs_RunPrintDialog(PrintDialog kind, PrintSettings& settings);
