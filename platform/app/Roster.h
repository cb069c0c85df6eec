// The roster starts other programs, and knows which applications are running.
#pragma once

#include "platform/app/Message.h"

class QoRoster {
 public:
  // Whether an application of this user with that signature is running.
  static bool IsRunning(const char* signature);

  // Runs a program, under qorun if it is a PE or PEF image; any other file is opened.
  static status_t Launch(const entry_ref* file);

  // Opens a file or a folder with its preferred application, which is the desktop's choice.
  static status_t Open(const entry_ref* file);

  // Starts the application that has this signature, and sends it the message, if there is one. One
  // that runs already gets the message too, and is QO_ALREADY_RUNNING.
  static status_t Launch(const char* signature, const QoMessage* message = nullptr);
};
