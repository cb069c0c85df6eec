// Deleting a message may send an answer, so none is deleted under a mutex.
#include "platform/app/PostOffice.h"

#include <algorithm>

namespace {

// Maps handlers to tokens and loopers to mailboxes, and queues messages in the mailbox that a
// token leads to. Deliver resolves the token with Find and then calls Put, and a looper's side
// waits in AwaitMessage and collects with Take. The office and each mailbox have their own mutex,
// and lookups copy their result out before letting go of it. Mailboxes are shared, so one that is
// found outlives its removal from the map for as long as the finder holds it.
template <class Map>
Map::mapped_type ValueOr(const Map& map, typename Map::key_type key,
                         typename Map::mapped_type fallback) {
  auto entry = map.find(key);
  return entry == map.end() ? fallback : entry->second;
}

}  // namespace

// A refused envelope is a parameter, so it is destroyed after the guard has released the mutex.
status_t Mailbox::Put(Envelope envelope) {
  std::lock_guard guard(mutex_);
  if (closed_) return QO_BAD_PORT_ID;
  queue_.push_back(std::move(envelope));
  changed_.notify_one();
  return QO_OK;
}

bool Mailbox::AwaitMessage() {
  std::unique_lock guard(mutex_);
  changed_.wait(guard, [this] { return closed_ || !queue_.empty(); });
  return !closed_;
}

// An empty queue gives an envelope without a message, so callers must check for one.
Envelope Mailbox::Take() {
  std::lock_guard guard(mutex_);
  if (queue_.empty()) return {};
  Envelope oldest = std::move(queue_.front());
  queue_.pop_front();
  return oldest;
}

bool Mailbox::Holds(uint32_t what) {
  std::lock_guard guard(mutex_);
  return std::ranges::any_of(
      queue_, [what](auto& queued) { return what == QO_ANY_TYPE || queued.message->what == what; });
}

void Mailbox::Close() {
  // Declared before the guard, so it is destroyed after it, and the dropped messages go once the
  // mutex is free.
  std::deque<Envelope> dropped;
  std::lock_guard guard(mutex_);
  closed_ = true;
  dropped.swap(queue_);
  changed_.notify_all();
}

bool Mailbox::IsClosed() {
  std::lock_guard guard(mutex_);
  return closed_;
}

std::unique_ptr<QoMessage> ReplyPath::Forward(const QoMessage& message, Carrier carrier) {
  auto copy = std::make_unique<QoMessage>(message);
  // Copying a message leaves its way back empty, so it is set here: a new one for a carrier, else
  // the one shared with the original.
  copy->wayBack_.path =
      carrier ? std::make_shared<ReplyPath>(std::move(carrier)) : message.wayBack_.path;
  return copy;
}

PostOffice& PostOffice::Instance() {
  // Never deleted, so handlers destroyed while the process exits can still reach it.
  static auto* office = new PostOffice;
  return *office;
}

void PostOffice::AddHandler(QoHandler* handler) {
  std::lock_guard guard(mutex_);
  // Tokens count up, so a new handler at an old one's address doesn't get the messages meant for
  // the old.
  tokens_[handler] = ++lastToken_;
  handlers_[lastToken_] = handler;
}

void PostOffice::RemoveHandler(const QoHandler* handler) {
  std::lock_guard guard(mutex_);
  // The handler must have been added, since extracting an absent key gives a node without a value.
  handlers_.erase(tokens_.extract(handler).mapped());
}

void PostOffice::AddLooper(std::shared_ptr<Mailbox> mailbox) {
  std::lock_guard guard(mutex_);
  mailboxes_[mailbox->looper] = mailbox;
}

void PostOffice::RemoveLooper(const QoLooper* looper) {
  std::lock_guard guard(mutex_);
  mailboxes_.erase(looper);
  // The handlers keep their tokens but lose the looper, so Find gives them no mailbox.
  for (auto [token, handler] : handlers_) {
    if (handler->looper_ == looper) handler->looper_ = nullptr;
  }
}

void PostOffice::SetApplication(const QoHandler* application) {
  std::lock_guard guard(mutex_);
  applicationToken_ = ValueOr(tokens_, application, kNoToken);
}

int32_t PostOffice::TokenOf(const QoHandler* handler) {
  std::lock_guard guard(mutex_);
  return ValueOr(tokens_, handler, kNoToken);
}

std::shared_ptr<Mailbox> PostOffice::MailboxOf(const QoLooper* looper) {
  std::lock_guard guard(mutex_);
  return ValueOr(mailboxes_, looper, nullptr);
}

PostOffice::Address PostOffice::Find(int32_t token) {
  std::lock_guard guard(mutex_);
  // The address returned has the real token, so a queued message stays with the handler that was
  // the application when it was sent.
  if (token == kApplicationToken) token = applicationToken_;
  QoHandler* handler = ValueOr(handlers_, token, nullptr);
  if (!handler) return {};
  return {handler, ValueOr(mailboxes_, handler->looper_.load(), nullptr), token};
}

status_t PostOffice::Deliver(std::unique_ptr<QoMessage> message, int32_t token) {
  Address address = Find(token);
  if (!address.mailbox) return QO_BAD_PORT_ID;
  // The office's mutex is free again by now. If the mailbox closes in between, Put refuses the
  // message.
  return address.mailbox->Put({std::move(message), address.token});
}
