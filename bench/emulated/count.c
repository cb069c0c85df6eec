/* A plugin for qemu-user that counts the guest instructions that a program executes, and writes
   the number to the file named by its argument "out". */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* The few parts of qemu's plugin interface that the counter uses. */
typedef uint64_t PluginId;
struct qemu_plugin_tb;
enum { kInlineAdd = 0 };
void qemu_plugin_register_vcpu_tb_trans_cb(PluginId, void (*)(PluginId, struct qemu_plugin_tb*));
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb*);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb*, int, void*, uint64_t);
void qemu_plugin_register_atexit_cb(PluginId, void (*)(PluginId, void*), void*);

#define EXPORTED __attribute__((visibility("default")))
EXPORTED int qemu_plugin_version = 1;

static uint64_t executed;
static const char* output;

/* Each block adds its length as it starts, in the translated code itself. */
static void OnTranslate(PluginId id, struct qemu_plugin_tb* block) {
  (void)id;
  qemu_plugin_register_vcpu_tb_exec_inline(block, kInlineAdd, &executed,
                                           qemu_plugin_tb_n_insns(block));
}

static void OnExit(PluginId id, void* data) {
  FILE* file = fopen(output, "w");
  (void)id, (void)data;
  if (file) fprintf(file, "%llu\n", (unsigned long long)executed), fclose(file);
}

EXPORTED int qemu_plugin_install(PluginId id, const void* info, int argc, char** argv) {
  int i;
  (void)info;
  for (i = 0; i < argc; i++) {
    if (strncmp(argv[i], "out=", 4) == 0) output = argv[i] + 4;
  }
  if (!output) return -1;
  qemu_plugin_register_vcpu_tb_trans_cb(id, OnTranslate);
  qemu_plugin_register_atexit_cb(id, OnExit, NULL);
  return 0;
}
