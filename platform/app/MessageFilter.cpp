// Whether a filter applies is asked anew of each, since the one before may have changed the
// message.
#include "platform/app/MessageFilter.h"

#include <algorithm>

#include "platform/app/Message.h"

bool QoMessageFilter::Applies(const QoMessage& message) const {
  message_delivery delivery = message.WasDropped() ? QO_DROPPED_DELIVERY : QO_PROGRAMMED_DELIVERY;
  message_source source = message.IsSourceRemote() ? QO_REMOTE_SOURCE : QO_LOCAL_SOURCE;
  return (delivery_ == QO_ANY_DELIVERY || delivery_ == delivery) &&
         (source_ == QO_ANY_SOURCE || source_ == source) && (!what_ || *what_ == message.what);
}

bool MessageFilterList::Remove(QoMessageFilter* filter) {
  auto owner = std::ranges::find(filters_, filter, &std::unique_ptr<QoMessageFilter>::get);
  if (owner == filters_.end()) return false;
  owner->release();
  filters_.erase(owner);
  return true;
}

filter_result MessageFilterList::Run(QoMessage* message, QoHandler** target) const {
  QoMessenger original(*target);
  // A filter may add or remove filters, itself among them.
  for (size_t index = 0; index < filters_.size();) {
    QoMessageFilter* filter = filters_[index].get();
    if (filter->Applies(*message)) {
      if (filter->Filter(message, target) == QO_SKIP_MESSAGE) return QO_SKIP_MESSAGE;
      // If it has deleted the handler, this list may have gone too.
      if (!original.Target()) break;
    }
    if (index < filters_.size() && filters_[index].get() == filter) ++index;
  }
  return QO_DISPATCH_MESSAGE;
}
