// A port is a ring of message slots in shared memory, under a lock that survives the death of its
// holder. Waiters sleep on a counter that every change advances, and wake now and then to see
// whether the creator has died or their own thread was killed.
#include "platform/kernel/Port.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/kernel/Interrupt.h"
#include "platform/kernel/SharedMemory.h"
#include "platform/kernel/Thread.h"

namespace {

constexpr char kKind[] = "port";
constexpr timespec kLongestSleep = {0, 50'000'000};

struct Slot {
  int32_t code;
  uint32_t size;
  char data[QO_MAX_PORT_MESSAGE_SIZE];  // takes memory only as far as it is used
};

// A writer commits by advancing `written` and a reader by advancing `taken`, so a process that
// dies halfway leaves the queue as it was.
struct Queue {
  pthread_mutex_t mutex;
  uint32_t changes;
  uint32_t capacity;
  uint64_t written;
  uint64_t taken;
  bool deleted;
  char name[32];
  Slot slots[];

  uint32_t Count() const { return uint32_t(written - taken); }

  void lock() {
    if (pthread_mutex_lock(&mutex) == EOWNERDEAD) pthread_mutex_consistent(&mutex);
  }
  void unlock() { pthread_mutex_unlock(&mutex); }

  void AnnounceChange() {
    ++changes;
    syscall(SYS_futex, &changes, FUTEX_WAKE, INT_MAX);
  }

  void AwaitChange() {
    uint32_t seen = changes;
    unlock();
    syscall(SYS_futex, &changes, FUTEX_WAIT, seen, &kLongestSleep);
    lock();
  }
};

SharedObjectTable<SharedMemory>& Ports() { return SharedObjectTable<SharedMemory>::Instance(); }

Queue& QueueOf(const SharedMemory& port) { return *static_cast<Queue*>(port.Address()); }

void InitQueue(Queue& queue, int32_t capacity, const char* name) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&queue.mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
  queue.capacity = uint32_t(capacity);
  std::string_view(name ? name : "").copy(queue.name, sizeof queue.name - 1);
}

std::shared_ptr<SharedMemory> FindPort(port_id id) {
  if (auto known = Ports().Find(id)) return known;
  auto port = std::make_shared<SharedMemory>();
  if (port->Open(kKind, id) || port->Size() < sizeof(Queue) || port->Map(port->Size(), true)) {
    return nullptr;
  }
  Ports().Remember(id, port);
  return port;
}

// Waits until `ready` holds for the queue of a port, then returns what `act` makes of it.
template <class Ready, class Act>
int32_t WithQueue(port_id id, Ready ready, Act act) {
  std::shared_ptr<SharedMemory> port = FindPort(id);
  if (!port) return QO_BAD_PORT_ID;
  Queue& queue = QueueOf(*port);
  std::lock_guard lock(queue);
  for (; !queue.deleted && port->CreatorHoldsIt(); queue.AwaitChange()) {
    if (ready(queue)) return act(queue);
    if (interrupt_received()) return QO_INTERRUPTED;
    if (thread_is_canceled()) return QO_CANCELED;
  }
  Ports().Remove(id);
  return QO_BAD_PORT_ID;
}

bool Always(const Queue&) { return true; }
bool HasRoom(const Queue& queue) { return queue.Count() < queue.capacity; }
bool HasMessage(const Queue& queue) { return queue.Count() > 0; }

}  // namespace

port_id create_port(int32_t capacity, const char* name) {
  if (capacity < 1 || capacity > QO_MAX_PORT_CAPACITY) return QO_BAD_VALUE;
  size_t size = sizeof(Queue) + size_t(capacity) * sizeof(Slot);
  return Ports().Add([&](SharedMemory& port, port_id id) {
    status_t error = port.Create(kKind, id, size);
    if (!error) error = port.Map(size, true);
    if (!error) InitQueue(QueueOf(port), capacity, name);
    return error;
  });
}

status_t delete_port(port_id port) {
  return WithQueue(port, Always, [port](Queue& queue) {
    queue.deleted = true;
    queue.AnnounceChange();
    Ports().Remove(port);
    return QO_OK;
  });
}

status_t write_port(port_id port, int32_t code, const void* data, size_t size) {
  if (size > QO_MAX_PORT_MESSAGE_SIZE) return QO_BAD_VALUE;
  return WithQueue(port, HasRoom, [&](Queue& queue) {
    Slot& slot = queue.slots[queue.written % queue.capacity];
    slot.code = code;
    slot.size = uint32_t(size);
    if (size) std::memcpy(slot.data, data, size);
    __atomic_store_n(&queue.written, queue.written + 1, __ATOMIC_RELEASE);
    queue.AnnounceChange();
    return QO_OK;
  });
}

int32_t read_port(port_id port, int32_t* code, void* buffer, size_t size) {
  return WithQueue(port, HasMessage, [&](Queue& queue) {
    const Slot& slot = queue.slots[queue.taken % queue.capacity];
    *code = slot.code;
    size = std::min<size_t>(size, slot.size);
    if (size) std::memcpy(buffer, slot.data, size);
    ++queue.taken;
    queue.AnnounceChange();
    return int32_t(size);
  });
}

int32_t port_count(port_id port) {
  return WithQueue(port, Always, [](const Queue& queue) { return int32_t(queue.Count()); });
}

int32_t count_ports() { return Ports().Count(); }
