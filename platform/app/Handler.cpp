// A handler is known to the post office for as long as it exists.
#include "platform/app/Handler.h"

#include "platform/app/PostOffice.h"

QoHandler::QoHandler(const char* name) {
  SetName(name);
  PostOffice::Instance().AddHandler(this);
}

QoHandler::~QoHandler() { PostOffice::Instance().RemoveHandler(this); }

void QoHandler::MessageReceived(QoMessage* message) {
  QoLooper* looper = Looper();
  if (looper && looper != this) looper->MessageReceived(message);
}

bool QoHandler::LockLooper() { return QoMessenger(this).LockTarget() != nullptr; }

void QoHandler::UnlockLooper() {
  if (QoLooper* looper = Looper()) looper->Unlock();
}
