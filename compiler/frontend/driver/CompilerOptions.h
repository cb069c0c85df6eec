// The option block that every part of the compiler reads. It is filled from the preference panels
// for each file and changed by pragmas. A field written in snake case has the name of the pragma
// that sets it. The block is the union of both compilers' options; those of the other compiler
// stay 0.
#pragma once

#include <cstdint>

struct NameEntry;

// How struct members are aligned.
enum class AlignMode : uint8_t {
  Mac68k = 0,
  Mac68k4Byte = 1,
  Power = 2,
  Cap1 = 3,  // natural alignment, but at most this many bytes
  Cap2 = 4,
  Cap4 = 5,
  Cap8 = 6,
  Cap16 = 7,
  Packed = 8,
};

// The processor that instructions are scheduled for.
enum class SchedulingModel : uint8_t { Off, Ppc601, Ppc603, Ppc604 };

// Values of CompilerOptions::inlineDepth other than a depth.
inline constexpr int16_t kInlineDepthSmart = 0;
inline constexpr int16_t kInlineDepthNone = -1;

// The switches of the intermediate-code optimizer, named as the -opt keywords are.
struct OptimizerOptions {
  bool size;
  bool speed;
  bool cse;
  bool loopinvariants;
  bool propagation;
  bool deadstore;
  bool strength;
  bool deadcode;
  bool lifetimes;
  bool log;
};

struct CompilerOptions {
  // The language.
  bool cplusplus;
  bool ecplusplus;
  bool objective_c;
  bool objc_strict;
  bool ARM_conform;
  bool ANSI_strict;
  bool require_prototypes;
  bool only_std_keywords;
  bool enumsalwaysint;
  bool mpwc_relax;
  bool ignore_oldstyle;
  bool cpp_extensions;
  bool marathon;
  bool RTTI;
  bool exceptions;
  bool delete_exception;
  bool direct_destruction;
  bool unsigned_char;
  bool bool_;  // the pragma "bool"
  bool wchar_type;
  bool longlong;
  bool longlong_enums;
  bool def_inherited;
  bool template_patch;
  bool template_friends;
  bool array_new_delete;
  bool direct_to_som;
  bool SOMCheckEnvironment;
  bool SOMCallOptimization;

  // The preprocessor and precompiled headers.
  bool trigraphs;
  bool mpwc_newline;
  bool multibyteaware;
  bool dollar_identifiers;
  bool safe_prep;
  bool flat_include;
  bool syspath_once;
  bool always_import;
  bool faster_pch_gen;
  bool check_header_flags;
  const char* prefixFileName;

  // Warnings.
  bool warning_errors;
  bool extended_errorcheck;
  bool warn_illpragma;
  bool warn_emptydecl;
  bool warn_possunwant;
  bool warn_unusedvar;
  bool warn_unusedarg;
  bool warn_extracomma;
  bool warn_hidevirtual;
  bool warn_largeargs;
  bool warn_implicitconv;

  // Layout, calling and linkage.
  bool little_endian;
  AlignMode alignMode;
  bool oldalignment;
  bool align_array_members;
  bool old_enum_mangler;
  bool old_vtable;
  bool simple_class_byval;
  bool vbase_ctor_offset;
  bool vbase_abi_v2;
  bool dont_reuse_strings;
  bool pool_strings;
  bool readonly_strings;
  bool toc_data;
  bool internal;
  bool import;
  bool export_;  // the pragma "export"
  bool lib_export;
  bool force_active;
  NameEntry* currentSegment;

  // Inlining.
  int16_t inlineDepth;
  bool static_inlines;
  bool auto_inline;
  bool no_tfuncinline;
  bool dont_inline;
  bool always_inline;

  // Optimization and code generation.
  OptimizerOptions optimizer;
  bool optimize_for_size;
  bool peephole;
  bool global_optimizer;
  uint8_t optimizationLevel;  // of the global optimizer, 1 to 4
  SchedulingModel scheduling;
  bool side_effects;
  bool disable_registers;
  bool fp_contract;
  bool registerColoring;
  bool intrinsics;
  bool profile;

  // Debugging information and listings.
  bool sym;
  bool nosyminline;
  bool symRecords;
  bool codeViewRecords;
  bool traceback;
  bool debug_listing;
  bool machineCodeListing;
};

extern CompilerOptions gOptions;
