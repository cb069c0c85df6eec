// Calculator: a desktop calculator for the mouse and the keyboard.
#include "apps/calculator/CalcWindow.h"

int main() {
  CalcApp application;
  application.Run();
  return 0;
}
