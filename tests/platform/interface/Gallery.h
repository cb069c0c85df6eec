// A window that holds every control of the kit, to test them and to look at them.
#pragma once

#include <functional>

#include "platform/interface/FilePanel.h"
#include "platform/interface/ListView.h"
#include "platform/interface/Window.h"

class Gallery : public QoWindow {
 public:
  // Reports each thing that the user does as a word, perhaps with a value.
  explicit Gallery(std::function<void(const std::string&)> report);

  void MessageReceived(QoMessage* message) override;

 private:
  void AddMenus();
  void AddChoices();
  void AddFields();
  void AddListAndText();
  void AddButtons();
  std::string Describe(const QoMessage& message);
  std::string Ask();
  std::string Print();

  std::function<void(const std::string&)> report_;
  std::vector<std::unique_ptr<QoStringItem>> items_;
  QoFilePanel openPanel_{QO_OPEN_PANEL, this};
};
