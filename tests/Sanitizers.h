#pragma once
// LUMI_SANITIZED: defined where the build runs under a sanitizer that brings its own allocator and address
// space (gcc tells by __SANITIZE_*__, clang by __has_feature).

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMI_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define LUMI_SANITIZED 1
#endif
#endif
