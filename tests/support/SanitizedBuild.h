#pragma once

// Whether this build runs under a sanitizer, whose programs run many times slower: a test that
// starts many runs gives each less work there, the same cases in smaller kits.
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define BEATLOOM_SANITIZED_BUILD 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
  #define BEATLOOM_SANITIZED_BUILD 1
 #endif
#endif

#ifndef BEATLOOM_SANITIZED_BUILD
 #define BEATLOOM_SANITIZED_BUILD 0
#endif

namespace SanitizedBuild
{
    inline constexpr bool active = BEATLOOM_SANITIZED_BUILD != 0;

    // The first number in a plain build, the second under a sanitizer.
    constexpr int either (int plain, int sanitized) { return active ? sanitized : plain; }
}
