// Alerts about tools that can't be found or started. They come from the threads that start jobs,
// which must not wait for the user, so each alert runs on a thread of its own.
#pragma once

#include <string>

// Shows an alert with the text and the button "OK", and returns at once.
void JobAlerts_Show(std::string text);
