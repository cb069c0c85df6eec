// A filter sees a message before its handler does, and may change it, turn it to another handler
// of the looper, or consume it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QoHandler;
class QoMessage;

enum filter_result { QO_SKIP_MESSAGE = 0, QO_DISPATCH_MESSAGE = 1 };
enum message_delivery { QO_ANY_DELIVERY = 0, QO_DROPPED_DELIVERY = 1, QO_PROGRAMMED_DELIVERY = 2 };
enum message_source { QO_ANY_SOURCE = 0, QO_REMOTE_SOURCE = 1, QO_LOCAL_SOURCE = 2 };

class QoMessageFilter {
 public:
  // Without a code it sees messages of every code.
  QoMessageFilter(message_delivery delivery, message_source source,
                  std::optional<uint32_t> what = std::nullopt)
      : delivery_(delivery), source_(source), what_(what) {}
  explicit QoMessageFilter(uint32_t what) : QoMessageFilter(QO_ANY_DELIVERY, QO_ANY_SOURCE, what) {}
  virtual ~QoMessageFilter() = default;

  virtual filter_result Filter(QoMessage* message, QoHandler** target) = 0;

  // Whether the message is of the kind that this filter sees.
  bool Applies(const QoMessage& message) const;

 private:
  message_delivery delivery_;
  message_source source_;
  std::optional<uint32_t> what_;
};

// The filters of a handler or a looper, in the order added.
class MessageFilterList {
 public:
  void Add(QoMessageFilter* filter) { filters_.emplace_back(filter); }
  // Gives the filter back to the caller.
  bool Remove(QoMessageFilter* filter);

  // Runs the filters that apply, until one consumes the message.
  filter_result Run(QoMessage* message, QoHandler** target) const;

 private:
  std::vector<std::unique_ptr<QoMessageFilter>> filters_;
};
