/* No profile is kept. The calls must leave every register alone; a profiler brings its own. */
asm void __PROFILE_ENTRY(void) { blr }
asm void __PROFILE_EXIT(void) { blr }
