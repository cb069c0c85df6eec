// An add-on image that offers neither a builder nor a linker, as one with settings panels only.
extern "C" __attribute__((visibility("default"))) int NothingToOffer() { return 0; }
