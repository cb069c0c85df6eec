// Every area is mapped at its largest possible size from the start. Growing the file behind it then
// grows it in every process at once, and in place.
#include "platform/kernel/Area.h"

#include "platform/kernel/SharedMemory.h"

namespace {

constexpr char kKind[] = "area";

struct Area {
  SharedMemory memory;
  std::string name;
};

SharedObjectTable<Area>& Areas() { return SharedObjectTable<Area>::Instance(); }

// The limit itself is allowed, since it is also the length of every mapping. 4096 and 8192 pass, 0
// and 5000 don't.
bool IsAreaSize(size_t size) {
  return size > 0 && size <= QO_MAX_AREA_SIZE && size % QO_PAGE_SIZE == 0;
}

// Both ways to get an area end here, and `getMemory` is where they differ. The first error skips
// the remaining steps, so `*address` is written only on success; a caller that doesn't want it
// passes null.
area_id AddArea(const char* name, void** address, AreaAccess access,
                const std::function<status_t(SharedMemory&, area_id)>& getMemory) {
  return Areas().Add([&](Area& area, area_id id) {
    area.name = name ? name : "";
    status_t error = getMemory(area.memory, id);
    // Maps the limit, not the present size, so that resize_area has only to grow the memory and
    // leaves the address alone.
    if (!error) error = area.memory.Map(QO_MAX_AREA_SIZE, access == AreaAccess::ReadWrite);
    if (!error && address) *address = area.memory.Address();
    return error;
  });
}

}  // namespace

area_id create_area(const char* name, void** address, size_t size, AreaAccess access) {
  if (!IsAreaSize(size)) return QO_BAD_VALUE;
  return AddArea(name, address, access, [size](SharedMemory& memory, area_id id) {
    return memory.Create(kKind, id, size);
  });
}

area_id clone_area(const char* name, void** address, AreaAccess access, area_id source) {
  // An id that this process holds, be it an area or a clone, shares that memory directly; another
  // is opened by its id. The pointer keeps the source alive until the clone is made, even if
  // another thread deletes it meanwhile.
  std::shared_ptr<Area> local = Areas().Find(source);
  return AddArea(name, address, access, [&](SharedMemory& memory, area_id) {
    return local ? memory.Share(local->memory) : memory.Open(kKind, source);
  });
}

status_t get_area_info(area_id id, area_info* info) {
  std::shared_ptr<Area> area = Areas().Find(id);
  if (!area) return QO_BAD_VALUE;
  *info = {area->name, area->memory.Address(), area->memory.Size()};
  return QO_OK;
}

status_t delete_area(area_id id) { return Areas().Remove(id) ? QO_OK : QO_BAD_VALUE; }

status_t resize_area(area_id id, size_t size) {
  std::shared_ptr<Area> area = Areas().Find(id);
  // The present size is accepted and goes on to Grow.
  if (!area || !IsAreaSize(size) || size < area->memory.Size()) return QO_BAD_VALUE;
  return area->memory.Grow(size);
}

int32_t count_areas() { return Areas().Count(); }
