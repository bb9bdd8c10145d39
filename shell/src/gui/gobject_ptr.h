/*
 * Deleters that let std::unique_ptr own GLib objects, strings, errors and byte buffers, each
 * releasing its pointer with the matching GLib free or unref call.
 */
#pragma once

#include <glib-object.h>

#include <memory>

namespace quoril {

template <typename T>
struct GObjectUnref {
  void operator()(T* p) const {
    if (p != nullptr)
      g_object_unref(p);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

struct GFree {
  // g_free accepts null, so this deleter needs no check.
  void operator()(void* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

struct GErrorFree {
  void operator()(GError* e) const {
    if (e != nullptr)
      g_error_free(e);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GBytesUnref {
  void operator()(GBytes* b) const {
    if (b != nullptr)
      g_bytes_unref(b);
  }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

}  // namespace quoril
