// For every store of the program, Unicorn 2.0 builds and frees a tree of page locks, which takes
// more than half of the running time. The locks guard against other emulated processors, and there
// are none. The library calls these functions through the dynamic linker, so ours take their
// place; a version that has no such functions is not affected.

extern "C" {
void* page_collection_lock_ppc() { return nullptr; }
void page_collection_unlock_ppc() {}
void* page_collection_lock_x86_64() { return nullptr; }
void page_collection_unlock_x86_64() {}
}
