// Memory, the environment, time and the end of the program, and what the run-time routines need to
// know from the loader.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/target/loader/library/Service.h"

namespace {

// Memory

Address Malloc(Process& process, uint32_t size) {
  Address block = process.heap.Allocate(size);
  if (block == 0) errno = ENOMEM;
  return block;
}

void Free(Process& process, Address block) {
  if (block != 0) process.heap.Free(block);
}

Address Calloc(Process& process, uint32_t count, uint32_t elementSize) {
  // The product is capped instead of wrapping: 0x10000 times 0x10000 would become 0, and the
  // program would get a tiny block for a huge request.
  uint32_t size = std::min<uint64_t>(uint64_t{count} * elementSize, UINT32_MAX);
  Address block = Malloc(process, size);
  if (block != 0) std::memset(process.Memory().Write(block, size), 0, size);
  return block;
}

Address Realloc(Process& process, Address block, uint32_t size) {
  if (block == 0) return Malloc(process, size);
  uint32_t oldSize = process.heap.SizeOf(block);
  // A block stays in place unless it grows or shrinks to half or less: with an old size of 100,
  // sizes 51 to 100 keep it and 50 moves it. Size 0 never passes this test.
  if (size <= oldSize && size > oldSize / 2) return block;
  Address moved = 0;
  if (size != 0) {
    moved = Malloc(process, size);
    // The old block is still allocated and unchanged, so the program can go on using it after a
    // failure.
    if (moved == 0) return 0;
    uint32_t kept = std::min(size, oldSize);
    std::memcpy(process.Memory().Write(moved, kept), process.Memory().Read(block, kept), kept);
  }
  // The old block is freed only after its contents are copied. For size 0 this is all that
  // happens, and the result is 0.
  Free(process, block);
  return moved;
}

// The environment

Address Getenv(Process& process, Text name) {
  // The value is in host memory, where the program cannot reach it, so it is handed over as a
  // static string.
  const char* value = std::getenv(name.data());
  return value ? process.StaticString(value) : 0;
}

int32_t System(GuestMemory& memory, Address command) {
  // Output still in the host's buffers has to come out before anything the command prints.
  std::fflush(nullptr);
  return std::system(command == 0 ? nullptr : memory.String(command).data());
}

// A null name is a query, and an empty one asks for the default; both are answered with "C", the
// one locale there is. The category makes no difference.
Address Setlocale(Process& process, int32_t, Address name) {
  std::string_view wanted = name == 0 ? "" : process.Memory().String(name);
  return wanted.empty() || wanted == "C" ? process.StaticString("C") : 0;
}

// struct lconv is ten strings and eight characters; only the decimal point is available.
Address Localeconv(Process& process) {
  constexpr uint32_t kStrings = 10, kCharacters = 8;
  Address record = process.StaticBlock("lconv", 4 * kStrings + kCharacters);
  for (uint32_t i = 0; i < kStrings; ++i) {
    process.Memory().Store(record + 4 * i, process.StaticString(i == 0 ? "." : ""));
  }
  // The characters follow the ten 4-byte pointers, at offset 40. 127 is CHAR_MAX for a signed
  // char, which the C standard uses here for a value that is not available.
  std::memset(process.Memory().Write(record + 4 * kStrings, kCharacters), INT8_MAX, kCharacters);
  return record;
}

// Time

// The program's struct tm, in order.
constexpr int tm::*kTimeFields[] = {&tm::tm_sec,  &tm::tm_min,  &tm::tm_hour,
                                    &tm::tm_mday, &tm::tm_mon,  &tm::tm_year,
                                    &tm::tm_wday, &tm::tm_yday, &tm::tm_isdst};

tm LoadTime(GuestMemory& memory, Address record) {
  // The host's tm may have more fields than the nine loaded here, and these start as zero.
  tm time{};
  // The expression yields the current address and moves record on by 4, so the nine fields are
  // read from offsets 0 to 32.
  for (auto field : kTimeFields) time.*field = memory.Load((record += 4) - 4);
  return time;
}

void StoreTime(GuestMemory& memory, Address record, const tm& time) {
  for (auto field : kTimeFields) memory.Store((record += 4) - 4, time.*field);
}

int32_t Time(GuestMemory& memory, Address out) {
  int32_t now = std::time(nullptr);
  if (out != 0) memory.Store(out, now);
  return now;
}

template <tm* (*kSplit)(const time_t*, tm*)>
Address SplitTime(Process& process, Address secondsAddress) {
  // The cast restores the sign before widening: 0xffffffff is -1, one second before 1970, and not
  // a date in 2106.
  time_t seconds = static_cast<int32_t>(process.Memory().Load(secondsAddress));
  tm time;
  kSplit(&seconds, &time);
  // gmtime and localtime both ask for the block named "tm", and so does Ctime, which goes through
  // localtime.
  Address record = process.StaticBlock("tm", 4 * std::size(kTimeFields));
  StoreTime(process.Memory(), record, time);
  return record;
}

int32_t Mktime(GuestMemory& memory, Address record) {
  tm time = LoadTime(memory, record);
  time_t seconds = std::mktime(&time);
  // A time that does not fit into 32 bits is a failure, and the program's record keeps its old
  // fields. Otherwise the fields that mktime has normalized are written back.
  if (seconds != static_cast<int32_t>(seconds)) return -1;
  StoreTime(memory, record, time);
  return seconds;
}

uint32_t Strftime(GuestMemory& memory, Address buffer, uint32_t size, Text format, Address record) {
  tm time = LoadTime(memory, record);
  return std::strftime(reinterpret_cast<char*>(memory.Write(buffer, size)), size, format.data(),
                       &time);
}

Address Asctime(Process& process, Address record) {
  constexpr uint32_t kSize = 64;
  Address buffer = process.StaticBlock("asctime", kSize);
  // The format is host text and has no address in the program; 0 will do because Strftime uses
  // only its characters. The usual result, such as "Thu Jan  1 00:00:00 1970" with its newline and
  // NUL, takes 26 bytes.
  Strftime(process.Memory(), buffer, kSize, {"%a %b %e %H:%M:%S %Y\n", 0}, record);
  return buffer;
}

Address Ctime(Process& process, Address seconds) {
  return Asctime(process, SplitTime<localtime_r>(process, seconds));
}

// The program's clock counts milliseconds. With a CLOCKS_PER_SEC of 1000000, 2500000 ticks become
// 2500.
int32_t Clock() { return std::clock() / (CLOCKS_PER_SEC / 1000); }
// Converting before the subtraction avoids integer overflow when the times are more than INT32_MAX
// seconds apart.
double Difftime(int32_t end, int32_t start) { return static_cast<double>(end) - start; }

// The run-time routines

void Exit(Process& process, int32_t status) { process.Exit(status); }
void Abort() { Fail("the program ended abnormally"); }
// The program reads and writes errno through this address; Perror takes its value from the same
// place.
Address ErrnoAddress(Process& process) { return process.ErrnoAddress(); }

// Every image has its own copy of the run-time routines; what they must share lives in this block.
Address ProcessData(Process& process) {
  constexpr uint32_t kSize = 256;
  return process.StaticBlock("process", kSize);
}

// Finds a section, by name, of the image that holds an address.
Address ImageSection(Process& process, Address inImage, Text name, Address sizeOut) {
  const Image* image = process.ImageAt(inImage);
  // If no image holds the address, the program gets an empty range.
  AddressRange section = image ? image->FindSection(name) : AddressRange{};
  process.Memory().Store(sizeOut, section.size);
  return section.start;
}

constexpr Service kServices[] = {
    Offer<Malloc>("malloc"),
    Offer<Calloc>("calloc"),
    Offer<Realloc>("realloc"),
    Offer<Free>("free"),
    Offer<Getenv>("getenv"),
    Offer<System>("system"),
    Offer<Setlocale>("setlocale"),
    Offer<Localeconv>("localeconv"),

    Offer<Time>("time"),
    Offer<Clock>("clock"),
    Offer<Difftime>("difftime"),
    Offer<Mktime>("mktime"),
    Offer<SplitTime<gmtime_r>>("gmtime"),
    Offer<SplitTime<localtime_r>>("localtime"),
    Offer<Strftime>("strftime"),
    Offer<Asctime>("asctime"),
    Offer<Ctime>("ctime"),

    Offer<Abort>("abort"),
    Offer<Exit>("__process_exit"),
    Offer<ErrnoAddress>("__errno_address"),
    Offer<ProcessData>("__process_data"),
    Offer<ImageSection>("__image_section"),
};

}  // namespace

// AllServices joins this table with the others.
std::span<const Service> SystemServices() { return kServices; }
