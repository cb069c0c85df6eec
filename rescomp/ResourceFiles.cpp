// The output is never erased in place: QoResources replaces it once the new contents are whole, and
// a new one has no name of its own until then.
#include "rescomp/ResourceFiles.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ranges>

#include "platform/kernel/Interrupt.h"
#include "platform/storage/File.h"
#include "platform/storage/PendingFile.h"
#include "platform/storage/Resources.h"
#include "rescomp/Report.h"

namespace {

// As QoFile makes a file.
constexpr mode_t kNewFilePermissions = 0666;

type_code ImportType(const Value& type) {
  if (auto* number = std::get_if<int32_t>(&type)) return type_code(*number);
  if (std::holds_alternative<std::string>(type)) {
    panic("error: Identifier to 2nd argument to import is of type string");
  }
  panic("Second argument to import command is an unknown identifier.");
}

DataItem ImportById(const QoResources& resources, type_code type, int32_t id) {
  if (const QoResource* found = resources.Find(type, id)) return {found->bytes};
  std::printf("In an import command requesting resource of type %d and id %d, on\n", type, id);
  line_error(" : the resource to be imported was not found");
  return {};
}

DataItem ImportByName(const QoResources& resources, type_code type, const char* name) {
  if (const QoResource* found = resources.Find(type, name)) return {found->bytes};
  std::printf("In an import command requesting resource of type %d and name '%s', on\n", type,
              name);
  line_error(" : resource to be imported is not found");
  return {};
}

void ReportResource(const char* text, const Resource& resource) {
  std::printf("%s, ", text);
  std::fwrite(FourCC_Spell(resource.type).text, 1, sizeof resource.type, stdout);
  std::printf("/%d/%s\n", resource.id, resource.name.c_str());
}

void AddResource(QoResources& output, const Resource& resource, bool merge) {
  status_t result = output.AddResource(resource.type, resource.id, resource.data->data(),
                                       resource.data->size(), resource.name.c_str());
  if (result < 0) {
    ReportResource("AddResource failed", resource);
    count_error();
  } else if (result == QO_RESOURCE_REPLACED && !merge) {
    ReportResource("Duplicate resource overwritten", resource);
  }
}

}  // namespace

DataItem do_read(const std::string& path) {
  std::string bytes;
  if (QoFile(path.c_str(), QO_READ_ONLY).ReadAll(&bytes) != QO_OK) {
    panic("Cannot open '%s'\n", path.c_str());
  }
  return {std::move(bytes)};
}

DataItem do_import(const std::string& path, const Value& type, const Value& selector) {
  type_code code = ImportType(type);
  QoFile file(path.c_str(), QO_READ_ONLY);
  if (file.InitCheck() != QO_OK) panic("InitCheck failed in do_import");
  QoResources resources;
  if (resources.SetTo(&file) != QO_OK) panic("SetTo failed in do_import");

  if (auto* id = std::get_if<int32_t>(&selector)) return ImportById(resources, code, *id);
  if (auto* name = std::get_if<std::string>(&selector)) {
    return ImportByName(resources, code, name->c_str());
  }
  panic("Illegal third argument to import");
}

void emit_resources(const std::vector<Resource>& resources, const std::string& path, bool merge) {
  if (resources.empty()) return;
  QoEntry entry(path.c_str(), true);
  // A new output is made under a hidden name, which it keeps until it is whole.
  PendingFile created;
  if (entry.InitCheck() == QO_OK && !entry.Exists() &&
      created.OpenNamed(entry.HostPath(), kNewFilePermissions) == QO_OK) {
    entry.SetTo(created.TemporaryPath().c_str());
  }
  // The hidden file goes before a panic, and an interrupt ends the program once it has gone.
  const auto abandon = [&] {
    created.Discard();
    if (!interrupt_received()) return;
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
  };

  QoFile file(&entry, QO_READ_WRITE | QO_CREATE_FILE);
  if (file.InitCheck() != QO_OK) {
    abandon();
    panic("InitCheck failed in emit_resources\n");
  }
  QoResources output;
  if (output.SetTo(&file, !merge) != QO_OK) {
    abandon();
    panic("resources.SetTo failed in emit_resource\n");
  }

  // The last goes first, so of two with one type and id the earlier stays.
  for (const Resource& resource : resources | std::views::reverse) {
    if (resource.data) AddResource(output, resource, merge);
  }
  // A notice lost on the standard output fails the run, which then leaves the file as it was.
  if (!reports_written()) {
    abandon();
    std::exit(EXIT_FAILURE);
  }
  status_t written = output.Sync();
  if (!written && created.IsOpen()) written = created.Commit();
  if (!written) return;
  abandon();
  panic("Cannot write '%s'\n", path.c_str());
}
