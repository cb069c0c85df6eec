// A messenger leads to the post office of this process, to the server of another, or to the
// desktop, which stands in for the file manager.
#include "platform/app/Messenger.h"

#include <unistd.h>

#include <future>

#include "platform/app/PostOffice.h"
#include "platform/app/RemoteMessages.h"
#include "platform/app/Roster.h"

namespace {

// Chooses a route by team number: below zero is no address, zero the desktop, this process's id
// the PostOffice, and others RemoteMessages. A messenger holds just a team and a token, which are
// looked up anew at each use, so it keeps no handler or looper alive. A local send with a reply
// waits on a future that the receiver's answer fills.
constexpr std::string_view kFileManagerSignature = "application/x-vnd.Qo-CARN";
constexpr team_id kDesktopTeam = 0;

// Refs are opened in order up to the first failure, and those before it stay open. A message
// without refs succeeds.
status_t SendToDesktop(const QoMessage& message) {
  if (message.what != QO_REFS_RECEIVED) return QO_NOT_SUPPORTED;
  entry_ref ref;
  for (int32_t index = 0; message.FindRef("refs", index, &ref) == QO_OK; ++index) {
    if (status_t error = QoRoster::Open(&ref)) return error;
  }
  return QO_OK;
}

status_t AskLocally(int32_t token, const QoMessage& message, QoMessage& reply) {
  std::shared_ptr<Mailbox> mailbox = PostOffice::Instance().Find(token).mailbox;
  if (!mailbox) return QO_BAD_PORT_ID;
  // The receiver couldn't handle the message while this thread holds its lock or is its own
  // thread, so the wait would not end.
  if (mailbox->lock.Count() > 0 || mailbox->thread == find_thread(nullptr)) return QO_WOULD_BLOCK;

  // The carrier shares the promise, because a canceled wait returns while the message may still be
  // queued and be answered later.
  auto promise = std::make_shared<std::promise<QoMessage>>();
  std::future<QoMessage> answer = promise->get_future();
  auto carrier = [promise](const QoMessage& given) {
    promise->set_value(given);
    return QO_OK;
  };
  if (status_t error =
          PostOffice::Instance().Deliver(ReplyPath::Forward(message, carrier), token)) {
    return error;
  }
  // Waiting in short intervals lets a killed thread leave even if no answer comes.
  while (answer.wait_for(kKillCheckInterval) != std::future_status::ready) {
    if (thread_is_canceled()) return QO_CANCELED;
  }
  reply = answer.get();
  return QO_OK;
}

}  // namespace

// A null or unregistered handler has no token, and the team then stays -1.
QoMessenger::QoMessenger(const QoHandler* handler)
    : token_(PostOffice::Instance().TokenOf(handler)) {
  if (token_ != kNoToken) team_ = getpid();
}

QoMessenger::QoMessenger(const char* signature) {
  if (!signature) return;
  team_id team =
      signature == kFileManagerSignature ? kDesktopTeam : RemoteMessages_FindTeam(signature);
  if (team < 0) return;
  team_ = team;
  token_ = kApplicationToken;
}

bool QoMessenger::IsLocal() const { return team_ == getpid(); }

bool QoMessenger::IsValid() const {
  // Relies on the desktop being 0 and an unset team -1: the first is valid, the second not.
  if (team_ <= kDesktopTeam) return team_ == kDesktopTeam;
  // For another process only its listening is asked, not whether the token still has a handler
  // there.
  if (!IsLocal()) return RemoteMessages_IsListening(team_);
  std::shared_ptr<Mailbox> mailbox = PostOffice::Instance().Find(token_).mailbox;
  return mailbox && !mailbox->IsClosed();
}

QoHandler* QoMessenger::Target(QoLooper** looper) const {
  PostOffice::Address address = PostOffice::Instance().Find(IsLocal() ? token_ : kNoToken);
  if (looper) *looper = address.mailbox ? address.mailbox->looper : nullptr;
  return address.handler;
}

QoLooper* QoMessenger::LockTarget() const {
  if (!IsLocal()) return nullptr;
  std::shared_ptr<Mailbox> mailbox = PostOffice::Instance().Find(token_).mailbox;
  if (!mailbox || mailbox->Lock() != QO_OK) return nullptr;
  // The handler may have left during the wait.
  if (PostOffice::Instance().Find(token_).mailbox == mailbox) return mailbox->looper;
  mailbox->lock.Release();
  return nullptr;
}

status_t QoMessenger::SendMessage(const QoMessage* message) const {
  return SendMessage(message, nullptr);
}

status_t QoMessenger::SendMessage(uint32_t what) const {
  QoMessage message(what);
  return SendMessage(&message);
}

status_t QoMessenger::SendMessage(const QoMessage* message, QoMessage* reply) const {
  if (!message) return QO_BAD_VALUE;
  if (team_ < 0) return QO_BAD_PORT_ID;
  if (team_ == kDesktopTeam) {
    status_t error = SendToDesktop(*message);
    // The desktop doesn't answer, so the reply is set even when opening failed.
    if (reply) *reply = QoMessage(QO_NO_REPLY);
    return error;
  }
  if (!IsLocal()) return RemoteMessages_Send(team_, token_, *message, reply);
  if (reply) return AskLocally(token_, *message, *reply);
  // No carrier is given, so the copy keeps the way back of the message being passed on.
  return PostOffice::Instance().Deliver(ReplyPath::Forward(*message), token_);
}
