// The files and streams of <stdio.h>. A FILE* of the program is an index into the process's table
// of host streams; the standard streams are 1, 2 and 3. The program holds the descriptor of each
// open stream.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/target/loader/library/Service.h"

namespace {

// Gives an opened host stream the lowest free handle from 4 up. A null stream becomes 0, so a
// failed open reaches the program as a null FILE*.
uint32_t AddStream(Process& process, FILE* stream) {
  if (!stream) return 0;
  constexpr int kFirstFileHandle = 4;
  std::vector<FILE*>& streams = process.streams;
  // Starting at index 4 keeps 0 to 3 out of reuse, even after the program closes a standard
  // stream. The table must therefore already have at least four entries. With exactly four, the
  // first file gets handle 4; if 4 is closed while 5 is open, the next file gets 4 again.
  auto slot = std::find(streams.begin() + kFirstFileHandle, streams.end(), nullptr);
  if (slot == streams.end()) slot = streams.insert(slot, nullptr);
  *slot = stream;
  process.descriptors.insert(fileno(stream));
  return slot - streams.begin();
}

uint32_t Fopen(Process& process, Text path, Text mode) {
  return AddStream(process, std::fopen(path.data(), mode.data()));
}

uint32_t Tmpfile(Process& process) { return AddStream(process, std::tmpfile()); }

uint32_t Freopen(Process& process, Text path, Text mode, uint32_t handle) {
  FILE* stream = Arguments::StreamOf(process, handle);
  // The old descriptor has to be taken out first, because freopen closes it and the stream may
  // come back with another.
  process.descriptors.erase(fileno(stream));
  stream = std::freopen(path.data(), mode.data(), stream);
  // When freopen fails, the old stream is closed all the same. The slot then becomes null, so
  // StreamOf rejects the handle from here on.
  process.streams[handle] = stream;
  if (stream) process.descriptors.insert(fileno(stream));
  return stream ? handle : 0;
}

// The host's standard streams stay open, for qorun's own messages.
int32_t Fclose(Process& process, uint32_t handle) {
  FILE* stream = Arguments::StreamOf(process, handle);
  process.streams[handle] = nullptr;
  // fileno needs a stream that is still open, so this comes before fclose.
  process.descriptors.erase(fileno(stream));
  bool isStandard = stream == stdin || stream == stdout || stream == stderr;
  return isStandard ? std::fflush(stream) : std::fclose(stream);
}

// Handle 0 is the program's null pointer and flushes all output streams of the host process.
int32_t Fflush(Process& process, uint32_t handle) {
  return std::fflush(handle == 0 ? nullptr : Arguments::StreamOf(process, handle));
}

// The host keeps the buffers, so only the mode counts.
int32_t Setvbuf(FILE* stream, Address, int32_t mode) {
  // The program's modes 0, 1 and 2 serve as indexes here, since the host's constants may have
  // other values.
  constexpr int kModes[] = {_IOFBF, _IOLBF, _IONBF};
  if (mode < 0 || mode >= std::ssize(kModes)) return EOF;
  return std::setvbuf(stream, nullptr, kModes[mode], BUFSIZ);
}

// Only whether the buffer is null matters: null turns buffering off, and any other address asks
// for full buffering in host memory.
void Setbuf(FILE* stream, Address buffer) {
  std::setvbuf(stream, nullptr, buffer == 0 ? _IONBF : _IOFBF, BUFSIZ);
}

int32_t Remove(Text path) { return std::remove(path.data()); }
int32_t Rename(Text from, Text to) { return std::rename(from.data(), to.data()); }

Address Tmpnam(Process& process, Address buffer) {
  constexpr uint32_t kNameSize = 64;  // L_tmpnam
  char name[kNameSize];
  // With "/tmp" as the directory the name has 4 + 3 + 16 = 23 characters, which fits with its NUL.
  std::snprintf(name, sizeof name, P_tmpdir "/qo%08x%08x", arc4random(), arc4random());
  if (buffer == 0) buffer = process.StaticBlock("tmpnam", kNameSize);
  process.Memory().StoreString(buffer, name);
  return buffer;
}

int32_t Fgetc(FILE* stream) { return std::fgetc(stream); }
// The functions without a stream argument use the host's stdin and stdout directly and do not look
// in the table.
int32_t Getchar() { return std::getchar(); }
int32_t Ungetc(int32_t c, FILE* stream) { return std::ungetc(c, stream); }
int32_t Fputc(int32_t c, FILE* stream) { return std::fputc(c, stream); }
int32_t Putchar(int32_t c) { return std::putchar(c); }
int32_t Fputs(Text text, FILE* stream) { return std::fputs(text.data(), stream); }
int32_t Puts(Text text) { return std::puts(text.data()); }

Address Fgets(GuestMemory& memory, Address buffer, int32_t size, FILE* stream) {
  // A negative size would turn into a huge length in the calls below.
  if (size <= 0) return 0;
  return std::fgets(reinterpret_cast<char*>(memory.Write(buffer, size)), size, stream) ? buffer : 0;
}

// The program passes no size, so the line is collected in the host first and stored without its
// newline. An empty line still returns the buffer. End of input returns 0 only if no character
// came before it, and then the buffer stays as it was.
Address Gets(GuestMemory& memory, Address buffer) {
  std::string line;
  int c;
  while ((c = std::getchar()) != EOF && c != '\n') line += static_cast<char>(c);
  if (c == EOF && line.empty()) return 0;
  memory.StoreString(buffer, line);
  return buffer;
}

uint32_t Fread(GuestMemory& memory, Address buffer, uint32_t size, uint32_t count, FILE* stream) {
  // The product is formed in 64 bits: 0x10000 elements of 0x10000 bytes would wrap to 0 in 32
  // bits, and the range asked for would not cover what fread may store.
  return std::fread(memory.Write(buffer, uint64_t{size} * count), size, count, stream);
}

uint32_t Fwrite(GuestMemory& memory, Address buffer, uint32_t size, uint32_t count, FILE* stream) {
  return std::fwrite(memory.Read(buffer, uint64_t{size} * count), size, count, stream);
}

int32_t Fseek(FILE* stream, int32_t offset, int32_t origin) {
  return std::fseek(stream, offset, origin);
}

int32_t Ftell(FILE* stream) {
  long position = std::ftell(stream);
  // A failed ftell gives -1, which also passes here. Only positions that the 32-bit result cannot
  // hold, such as 3000000000, go on to ERANGE.
  if (position <= INT32_MAX) return position;
  errno = ERANGE;
  return -1;
}

// The program's position object holds just the offset from Ftell, which Fsetpos seeks to from the
// start of the file. On failure -1 is stored as well as returned.
int32_t Fgetpos(GuestMemory& memory, FILE* stream, Address positionOut) {
  int32_t position = Ftell(stream);
  memory.Store(positionOut, position);
  return position < 0 ? -1 : 0;
}

int32_t Fsetpos(GuestMemory& memory, FILE* stream, Address position) {
  return Fseek(stream, memory.Load(position), SEEK_SET);
}

void Rewind(FILE* stream) { std::rewind(stream); }
void Clearerr(FILE* stream) { std::clearerr(stream); }
int32_t Feof(FILE* stream) { return std::feof(stream); }
int32_t Ferror(FILE* stream) { return std::ferror(stream); }

void Perror(Process& process, Address prefix) {
  // The program's errno lives in its own memory, so the host's perror sees it only after this
  // copy.
  errno = process.Memory().Load(process.ErrnoAddress());
  std::perror(prefix == 0 ? nullptr : process.Memory().String(prefix).data());
  errno = 0;
}

constexpr Service kServices[] = {
    Offer<Fopen>("fopen"),     Offer<Freopen>("freopen"),   Offer<Tmpfile>("tmpfile"),
    Offer<Fclose>("fclose"),   Offer<Fflush>("fflush"),     Offer<Setvbuf>("setvbuf"),
    Offer<Setbuf>("setbuf"),   Offer<Remove>("remove"),     Offer<Rename>("rename"),
    Offer<Tmpnam>("tmpnam"),   Offer<Fgetc>("fgetc"),       Offer<Fgetc>("getc"),
    Offer<Getchar>("getchar"), Offer<Ungetc>("ungetc"),     Offer<Fputc>("fputc"),
    Offer<Fputc>("putc"),      Offer<Putchar>("putchar"),   Offer<Fputs>("fputs"),
    Offer<Puts>("puts"),       Offer<Fgets>("fgets"),       Offer<Gets>("gets"),
    Offer<Fread>("fread"),     Offer<Fwrite>("fwrite"),     Offer<Fseek>("fseek"),
    Offer<Ftell>("ftell"),     Offer<Fgetpos>("fgetpos"),   Offer<Fsetpos>("fsetpos"),
    Offer<Rewind>("rewind"),   Offer<Clearerr>("clearerr"), Offer<Feof>("feof"),
    Offer<Ferror>("ferror"),   Offer<Perror>("perror"),
};

}  // namespace

// The table has static storage, which AllServices relies on when it keeps pointers to the entries.
std::span<const Service> StreamServices() { return kServices; }
