/* No profile is kept. The calls must leave every register alone; a profiler brings its own. */
void __PROFILE_ENTRY(void), __PROFILE_EXIT(void);
#pragma overload void __PROFILE_ENTRY(void);
#pragma overload void __PROFILE_EXIT(void);

asm void __PROFILE_ENTRY(void) { blr }
asm void __PROFILE_EXIT(void) { blr }
