// The version banner and the help. Both compilers print the same help, so it also lists options
// that only one of them takes.
#include <utility>

#include "common/host/CLMain.h"
#include "common/host/CLMessages.h"
#include "common/host/compiler/CLOptions.h"
#include "common/host/compiler/CompilerTool.h"
#include "common/support/Text.h"

namespace {

// Prints the compiler's banner and its help. The option handlers call the two public functions:
// -version and -p ask for the banner, -help for the help, and the handler, not this code, decides
// whether the run then ends. What differs between the two compilers, the tool's name and its
// processor, comes from kCompilerTool, while the rest of the text is fixed here. The banner goes
// out through CLMessages_Progress and the help through CLMain_WriteHandleToStdout. The one piece
// of state is the flag that keeps the banner from being shown twice.
constexpr char kVersion[] = "2.0.1";

// Written by hand and not built from the option tables, so an option that is added, renamed or
// given another meaning has to be changed here too. Not every accepted spelling is listed: -e2 and
// -nocodegen have rows in CLOptionTable.cpp but no line here. The word cased marks options whose
// letters must be typed as shown, such as -O2 or -Dname. As a raw string the text needs no escapes
// for its quotes, but a closing parenthesis followed directly by a double quote would end it.
constexpr char kHelp[] = R"(
============================================================================
*** Compiler Options ***
All options are uncased unless otherwise noted.
============================================================================

---------------------------------------------------
Code Generation Control
---------------------------------------------------
    -align 1|2|4|8|16       # align structure members to at most this (x86)
    -Cpp_exceptions on|off  # allow C++ exceptions; on by default
    -enum int               # make every enumeration as large as an int
    -enum min               # make each enumeration as small as it can be
    -inline on|all|none|off # expand inline functions, or don't
    -inline static          # make unexpanded inline functions static
    -inline auto            # also expand small functions not declared inline
    -nodirectdestruction    # the same as -Cpp_exceptions on
    -o filename|directory   # with -c, the object file or its directory
    -opt off                # turn every optimization off
    -opt option,option      # turn single optimizations on or off:
    -opt [no]color          # allocate registers by coloring (x86)
    -opt [no]cse            # compute common subexpressions once
    -opt [no]deadcode       # remove code that can't be reached
    -opt [no]deadstore      # remove assignments that nothing reads
    -opt [no]intrinsics     # expand some library functions in line (x86)
    -opt [no]lifetimes      # split variables by their lifetimes
    -opt [no]loop           # move invariant code out of loops
    -opt [no]peep           # improve short runs of instructions
    -opt [no]propagation    # propagate constants and copies
    -opt [no]size           # prefer small code
    -opt [no]speed          # prefer fast code
    -opt [no]strength       # replace multiplications in loops by additions
    -opt on                 # turn the code generator's optimizations on
    -opt all|full           # turn every optimization on
    -O0                     # cased; no optimization
    -O1                     # cased; the cheap optimizations
    -O2                     # cased; also those of the intermediate code
    -Op                     # cased; prefer fast code
    -Os                     # cased; prefer small code
    -str[ings] dontreuse    # give equal string constants their own storage
    -str[ings] pool         # put all string constants into one data object

---------------------------------------------------
Preprocessing, Precompiling and Input File Control
---------------------------------------------------
    -c                      # compile only; don't link
    -cwd opt                # where #include "..." looks first:
                            #   proj      in the working directory
                            #   source    in the source's directory (default)
                            #   explicit  only along the -i directories
    -d name                 # define a macro as 1
    -d name=value           # define a macro
    -Dname                  # cased; the same as -d name
    -Dname=value            # cased; the same as -d name=value
    -e                      # preprocess to standard output
    -i directory            # add include directories, separated by ';'
    -Idirectory             # cased; the same as -i directory
    -i-                     # later -i directories also serve #include <...>;
                            # implies -cwd explicit
    -machinecodelist        # write a listing of the generated code (x86)
    -make                   # print make rules for the sources' dependencies
    -nodefaults             # don't search the directories of QOINCLUDES;
                            # also passed to the linker
    -nofail                 # go on with the next file after one has failed
    -nostdinc               # don't search the directories of QOINCLUDES
    -nosyspath              # search for #include <...> as for #include "..."
    -notonce                # read a header every time it is included
    -once                   # read each header only once
    -pragma somePragma      # begin each source with this pragma
    -precompile filename    # write a precompiled header
    -prefix filename        # begin each source by including this file
    -u name                 # undefine a macro
    -Uname                  # cased; the same as -u name

---------------------------------------------------
Language control
---------------------------------------------------
The defaults are '-ansi off -enum int -maxerrors 51 -w off -char signed'.

    -ansi off               # -appleext on -strict off -enum min
    -ansi on|relaxed        # -appleext off -strict on -enum min
    -ansi strict            # -appleext off -strict on -enum int
    -appleext on | off      # allow keywords beyond the standard's
    -ARM on | off           # check C++ against the Annotated Reference Manual
    -bool on|off            # make bool, true and false keywords of C++
    -char signed|unsigned   # choose the sign of plain char
    -dialect c              # take .c and .h files as C (default)
    -dialect cplus          # take every file as C++
    -maxerrors number       # give a file up after this many errors
    -p                      # show progress and times
    -r[equireprotos]        # require a prototype for every function
    -relax_pointers         # let C mix pointers of different types
    -RTTI on|off            # generate run-time type information
    -som                    # allow direct-to-SOM classes
    -som_env_check          # also check the SOM environment after each call
    -strict on|off          # reject what the standard doesn't allow
    -t                      # show the time that each file takes
    -trigraphs on|off       # replace trigraphs
    -w[arnings] opt1,opt2   # choose warnings:
                            #   off              none
                            #   on               all
                            #   all, full        all, and require prototypes
                            #   [no]largeargs    large arguments without prototype
                            #   [no]hidevirtual  hidden virtual functions
                            #   [no]pragmas      unknown pragmas
                            #   [no]emptydecl    empty declarations
                            #   [no]possible     probable slips, as '=' for '=='
                            #   [no]unusedvar    unused variables
                            #   [no]unusedarg    unused arguments
                            #   [no]extracomma   extra commas
                            #   [no]extended     further doubtful constructs
                            #   [no]params       doubtful command lines
                            #   [is]err[or]      treat warnings as errors
    -w0                     # cased; no warnings
    -w1                     # cased; all but those about the command line
    -w2 - -w8               # cased; all warnings
    -w9                     # cased; all warnings, and require prototypes

---------------------------------------------------
Debugging Control
---------------------------------------------------
    -g                      # cased; generate debugging information
    -sym on|off             # generate debugging information, or don't
    -sym full               # the same, with the full paths of the sources

---------------------------------------------------
Profiling Control
---------------------------------------------------
There is no profiling library yet.

    -profile on|off         # call the profiler from every function (PowerPC)

============================================================================
*** Linker Options ***
These may be given to the compiler, which passes them on unless -c is given.
============================================================================
    -application            # make an application (default)
    -commandfile filename   # read a .DEF file (x86)
    -g                      # cased; the same as -sym full
    -G                      # cased; make a shared library
    -heapcommit num         # the heap to commit (x86)
    -heapreserve num        # the heap to reserve (x86)
    -help                   # print this help
    -imagebase num          # the address to load the image at (x86)
    -Ldirectory             # cased; add a directory to search for libraries
    -lx                     # cased; link with the library libx
    -m[ain] name            # set the entry point
    -map filename           # write a link map
    -msg keyword[,...]      # choose the linker's warnings:
                            #   [no]dup     symbols defined twice
                            #   [no]params  doubtful command lines
                            #   [no]warn    all
    -nodefaults             # ignore QOLIBRARIES and QOLIBFILES
    -nodup                  # the same as -msg nodup (PowerPC)
    -noentry                # make an image without an entry point (x86)
    -o filename|directory   # name the output
    -osym filename          # name the symbolics file
    -p                      # show progress
    -sharedlibrary          # make a shared library
    -stackcommit num        # the stack to commit (x86)
    -stackreserve num       # the stack to reserve (x86)
    -subsystem native       # mark the image for no subsystem (x86)
    -subsystem windows      # mark it for the graphical subsystem (x86)
    -subsystem console      # mark it for the console subsystem (x86)
    -subsysmajor num        # the subsystem's major version (x86)
    -subsysminor num        # the subsystem's minor version (x86)
    -sym off                # write no symbolics
    -sym on                 # write symbolics
    -sym full               # write symbolics with full paths
    -usermajor num          # the image's major version (x86)
    -userminor num          # the image's minor version (x86)
    -version                # print the version
    -warn                   # turn the linker's warnings off
    -xm a[pplication]       # make an application
    -xm l[ibrary]           # make a static library
    -xm s[haredLibrary]     # make a shared library
    -xma                    # the same as -xm a
    -xml                    # the same as -xm l
    -xms                    # the same as -xm s
)";

}  // namespace

// Shows the banner at most once in a run, however many options ask for it. ShowProgress and
// ShowVersion both call it, and both set gTool.verbose first. With -p -version the first call
// prints and the second returns at once, so the user sees one banner. A caller that needs the text
// a second time can't get it from here.
void CLMain_PrintVersion() {
  // Lives as long as the process and is never cleared, so compiling several sources in one run
  // doesn't bring the banner back.
  static bool printed = false;
  // std::exchange stores true and returns the value from before: the first call gets false and
  // goes on, later calls get true and leave. The flag is thus already set when the text is
  // written.
  if (std::exchange(printed, true)) return;
  // The four conversions take, in this order, the processor's name, kVersion, the date and the
  // time. __DATE__ and __TIME__ are set when this source file is compiled, so a build that
  // recompiles only other files keeps the old stamp. The date has the form Mmm dd yyyy and the
  // time hh:mm:ss, both of fixed width.
  CLMessages_Progress(
      "Orvane C/C++ Compiler for QoOS/%s.\n"
      "Part of the Tarnwick developer tools.\n"
      "Version %s\n"
      "Runtime Built: %s %s\n",
      kCompilerTool.processorName, kVersion, __DATE__, __TIME__);
}

// Builds the whole help as one string and writes it in one call: a line with the tool's name and
// what it is, a usage line, then kHelp. Unlike the banner it has no guard, so each -help on the
// command line prints it again. It doesn't end the run; ShowHelp does that when -help is the only
// argument. With other arguments, as in -help x.c, control goes back to the option parser after
// the help is printed.
void CLMain_PrintHelp() {
  // The name fills the first two conversions, first padded and then plain. The padded one is set
  // to the left and filled with spaces to 17 characters, so a name of 5 letters gets 12 spaces
  // before the #; a longer name isn't cut and moves the # to the right. kHelp is passed as an
  // argument and not joined to the format, so a percent sign in the help would be printed as it
  // stands. The format ends the usage line itself, so the line break that begins kHelp shows as an
  // empty line.
  CLMain_WriteHandleToStdout(
      Text_Format("\n%-17s# Orvane C/C++ compiler for QoOS\n%s [options...] [file[,file...]]\n%s",
                  kCompilerTool.name, kCompilerTool.name, kHelp));
}
