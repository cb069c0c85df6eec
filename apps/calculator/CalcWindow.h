// Calculator's one window, and the application that shows it.
#pragma once

#include "apps/calculator/CalcSM.h"
#include "platform/app/Application.h"
#include "platform/interface/Menu.h"
#include "platform/interface/Window.h"

class CalcWindow : public QoWindow {
 public:
  CalcWindow();

  void MessageReceived(QoMessage* message) override;
  bool QuitRequested() override;

 private:
  void AddMenus();
  void AddReadout();
  void AddKeypad();

  void KeyPressed(char character);
  void Flash(char key);
  void ProcessKey(char key);
  void SetColour(size_t index);

  QoMenuBar* menuBar_ = nullptr;
  QoMenu* colourMenu_ = nullptr;
  QoView* background_ = nullptr;
  QoStringView* readout_ = nullptr;
  // The buttons are children of background_ as well; this list serves to flash and recolour them.
  std::vector<QoButton*> keypad_;
  CalcSM machine_;
  // KeyPressed turns a typed c into C before comparing, so a letter here must be a capital.
  char clearKey_ = 'C';
  std::optional<size_t> colourIndex_;
};

class CalcApp : public QoApplication {
 public:
  // The pointer isn't kept: the window, when closed, asks the application to quit.
  CalcApp() : QoApplication("application/x-calc") { (new CalcWindow)->Show(); }
};
