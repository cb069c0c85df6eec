// A container of settings blocks whose layouts belong to others, mostly the add-ons: one field of a
// message per block, named and typed after it, whose first item is the block. The IDE stores it as
// the settings record "GenericPrefs" and in projects as a 'GPrf' block of 'GenB' blocks, and keeps
// blocks that no add-on knows as they came. Its owner guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/kernel/FourCC.h"
#include "platform/kernel/Status.h"

class KzBlockFile;
class QoMessage;

constexpr uint32_t kGenericPrefsBlock = FourCC("GPrf");
constexpr uint32_t kGenericBlock = FourCC("GenB");

class KzGenericPrefs {
 public:
  KzGenericPrefs();
  ~KzGenericPrefs();
  KzGenericPrefs(const KzGenericPrefs&) = delete;
  KzGenericPrefs& operator=(const KzGenericPrefs&) = delete;

  // Merges every field of the message into the container.
  void SetPrefs(const QoMessage* message);
  // Puts every block into the message, replacing its first item of that name.
  void GetPrefs(QoMessage* message) const;
  // Merges every block into the message, as a new project takes the application's.
  void MergeInto(QoMessage* message) const;
  // Item i of each field of `from` replaces item i of that field in `to`, or is added.
  static void MergeFields(const QoMessage* from, QoMessage* to);
  void RemoveName(const char* name);
  // Adds every item of every block of that type to the message.
  void CopyFieldsOfType(QoMessage* message, type_code type) const;
  // Adds the first item of every field of that type in `from` to `to`.
  static void CopyMessageFieldsOfType(const QoMessage* from, QoMessage* to, type_code type);

  // The record "GenericPrefs".
  std::string Flatten() const;
  // Rebuilds the container from a "GenericPrefs" record, as far as its entries are whole.
  void Unflatten(std::span<const std::byte> record);
  // The 'GPrf' block and its 'GenB' blocks: the first failing status of the block file.
  status_t WriteToBlockFile(KzBlockFile* file) const;
  // Takes the 'GenB' blocks of the 'GPrf' block that the block file has entered; others, and
  // blocks that aren't whole, are skipped.
  void ReadFromBlockFile(KzBlockFile* file);
  // Lets every loaded add-on check, convert or add its block; whether anything changed.
  bool ValidatePlugInPrefs();

  const QoMessage& Prefs() const { return *prefs_; }

 private:
  std::unique_ptr<QoMessage> prefs_;
};
