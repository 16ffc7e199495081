/*
** libretro_runtime — the parts of the C++ runtime that the libretro cores'
** builds (cmake/retro-*.cmake) provide themselves: the core, its test
** frontend and the benchmark there link Debian 12's libstdc++ in, whose
** operator new and whose containers' std::__throw_* functions throw, and
** exceptions need an unwinder that asks for a newer C library than the
** handhelds have (glibc 2.35). These abort where libstdc++ would throw,
** which keeps its throwing parts, and their glibc, out of the link.
**
** Linked as an object of each program (an archive's member would not be
** taken in place of libstdc++'s). The game never allocates with new.
*/
#include <cstdlib>
#include <new>

void *operator new(size_t size) {
  if (void *p = malloc(size ? size : 1))
    return p;
  abort();
}
void *operator new[](size_t size) {
  return operator new(size);
}
void operator delete(void *p) noexcept {
  free(p);
}
void operator delete[](void *p) noexcept {
  free(p);
}
void operator delete(void *p, size_t) noexcept {
  free(p);
}
void operator delete[](void *p, size_t) noexcept {
  free(p);
}

namespace std {
void __throw_length_error(const char *) {
  abort();
}
void __throw_bad_alloc(void) {
  abort();
}
void __throw_bad_array_new_length(void) {
  abort();
}
} // namespace std
