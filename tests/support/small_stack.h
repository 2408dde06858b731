// Runs a function on a thread with a small stack, as a worker thread on some systems has:
// a walk that recurses once per nesting level crashes there, where the main thread's
// large stack would let it pass.
#pragma once

#include <cstddef>
#include <functional>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace tolvane::testing {

inline void runOnStack(std::size_t bytes, const std::function<void()>& fn) {
#ifdef _WIN32
  HANDLE thread = CreateThread(
      nullptr, bytes,
      [](void* arg) -> DWORD {
        (*static_cast<const std::function<void()>*>(arg))();
        return 0;
      },
      const_cast<std::function<void()>*>(&fn), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
#else
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  pthread_create(
      &thread, &attr,
      [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
      },
      const_cast<std::function<void()>*>(&fn));
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
#endif
}

}  // namespace tolvane::testing
