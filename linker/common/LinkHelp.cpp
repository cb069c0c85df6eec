// Both linkers print one help text, which therefore names options that only one of them has.
#include "linker/common/LinkHelp.h"

#include "common/host/CLMain.h"
#include "common/host/CLMessages.h"

namespace {

constexpr char kFirstOptions[] =
    "============================================================================\n"
    "             *** Linker Options ***\n"
    "The following options may be passed to the compiler or to the linker unless\n"
    "otherwise noted.  If passed to the compiler and you did not pass -c to the\n"
    "compiler, then the compiler will pass these options along with the object\n"
    "files to the linker.  All options are uncased unless otherwise noted.\n"
    "============================================================================\n"
    "\n"
    "    -application            # generate an application; default\n"
    "    -commandfile filename   # use commandfile to process exports, etc.\n";

constexpr char kExportOptions[] =
    "    -export all             # export all symbols\n"
    "            none            # export no symbols (default)\n"
    "            pragma          # export symbols wrapped in '#pragma export' block\n"
    "    -f file.exp             # generate export file\n";

constexpr char kOtherOptions[] =
    "    -g                      # cased; generate symbolic debugging information;\n"
    "                            #   equivalent to -sym full \n"
    "    -G                      # cased; produce a shared library\n"
    "    -heapcommit num         # commit num kilobytes of heap space; default is 4\n"
    "    -heapreserve num        # reserve num kilobytes of heap space; \n"
    "                            #   default is 1024\n"
    "    -help                   # display help file\n"
    "    -imagebase num          # specify the base address of the image file; default\n"
    "                            #   is 0x00400000 for apps, 0x10000000 for dlls\n"
    "    -Ldirectory             # cased; directory for library files\n"
    "    -lx                     # cased; x is the library to search;\n"
    "                            #   e.g. if you pass -lqocompat, the linker adds \n"
    "                            #   libqocompat.a\n"
    "    -m[ain] name            # set entry point to name; default is '__start'\n"
    "    -map filename           # put link map in specified filename; recommended\n"
    "                            #   suffix is .xMAP\n"
    "    -msg keyword[,...]      # message options\n"
    "            [no]dup         # (suppress) warnings about duplicate symbols\n"
    "            [no]params      # (suppress) warnings about unsupported or \n"
    "                            #   substituted\n"
    "                            #   command line options\n"
    "            [no]warn        # (suppress) warning messages\n"
    "                            #   default is dup, params and warn\n"
    "    -nodefaults             # disable defaults in compiler & linker\n"
    "                            #   The defaults are defined by the system \n"
    "                            #   variables $QOLIBRARIES & $QOLIBFILES (see your\n"
    "                            #   profile file).  initialization and termination\n"
    "                            #   routines are set to \"\" unless set to specific\n"
    "                            #   routines.\n"
    "    -nodup                  # prevent duplicate warnings\n"
    "    -noentry                # don't use a main entry point\n"
    "    -o filename|directory   # cased; specify output filename or directory\n"
    "    -osym filename          # put symbolics information in specified filename\n"
    "    -p                      # show progress information\n"
    "    -sharedlibrary          # output a shared library\n"
    "    -stackcommit num        # commit num kilobytes of stack space; default is 4\n"
    "    -stackreserve num       # reserve num kilobytes of stack space;\n"
    "                            #   default is 1024\n"
    "    -subsystem native       # use the native subsystem; by default the linker\n"
    "                            #   determines the subsystem by searching for common\n"
    "                            #   entry points, like \"_main\" for console apps\n"
    "    -subsystem windows      # use the windows subsystem\n"
    "    -subsystem console      # use the console subsystem\n"
    "    -subsysmajor num        # use num as the major part of the subsystem\n"
    "                            #   version; default is 3\n"
    "    -subsysminor num        # use num as the minor part of the subsystem\n"
    "                            #   version; default is 10\n"
    "    -sym off                # don't write symbolic debugging information\n"
    "    -sym on                 # write symbolic debugging information to\n"
    "                            #   .xSYM file\n"
    "    -sym full               # write symbolic debugging information to\n"
    "                            #  .xSYM file, include full path names for source \n"
    "                            #   files\n"
    "    -usermajor num          # use num as the major part of the user version\n"
    "    -userminor num          # use num as the minor part of the user version\n"
    "    -version                # NOT passed to linker by compiler; display tool's\n"
    "                            #   version information\n"
    "    -warn                   # warnings off\n"
    "    -xm a[pplication]       # generate an application; default\n"
    "    -xm l[ibrary]           # generate a (static) library\n"
    "    -xm s[haredLibrary]     # generate a shared library\n"
    "    -xma                    # generate an application; default\n"
    "    -xml                    # generate a (static) library\n"
    "    -xms                    # generate a shared library\n";

}  // namespace

void LinkPPC_PrintVersion(const LinkerTraits& traits) {
  CLMessages_Progress(
      "%s\nPart of the Tarnwick developer tools.\nVersion %s\nRuntime built: %s %s\n",
      traits.banner, "2.0.1", __DATE__, __TIME__);
}

void LinkPPC_PrintHelp(const LinkerTraits& traits) {
  CLMain_WriteHandleToStdout(Text_Format(
      "\n%s          # Orvane linker for QoOS\n%s [options...] objectFile...\n%s%s%s", traits.name,
      traits.name, kFirstOptions, traits.hasExportOptions ? kExportOptions : "", kOtherOptions));
}
