// Storage that a structure gives up (when it grows past it, is emptied or is
// destroyed), kept for the next structure that needs as much. Touching fresh
// memory costs a page fault per page, far more than the work a map does with
// it, and games make and destroy structures of much the same size over and
// over. Each pool is bounded: what would pass its bounds is freed at once.
#pragma once

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

template <class T>
class CSpareStorage {
 public:
  // An empty vector holding room for at least capacity elements: the
  // smallest spare one that is large enough, else a new one.
  static std::vector<T> Take(size_t capacity) {
    RPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    size_t best = pool.spares.size();
    for (size_t i = 0; i < pool.spares.size(); ++i) {
      const size_t room = pool.spares[i].capacity();
      if (room >= capacity && (best == pool.spares.size() || room < pool.spares[best].capacity())) best = i;
    }
    std::vector<T> taken;
    if (best == pool.spares.size()) {
      taken.reserve(capacity);
      return taken;
    }
    taken = std::move(pool.spares[best]);
    pool.spares[best] = std::move(pool.spares.back());
    pool.spares.pop_back();
    pool.bytes -= taken.capacity() * sizeof(T);
    return taken;
  }

  // Empties v and keeps its storage when the pool has room, or in place of
  // a smaller spare when the pool holds as many as it may; v is left empty
  // either way.
  static void Give(std::vector<T>& v) {
    v.clear();
    const size_t bytes = v.capacity() * sizeof(T);
    if (bytes > 0) Keep(v, bytes);
    std::vector<T>().swap(v);
  }

 private:
  static constexpr size_t kMaxBytes = size_t{8} << 20;
  static constexpr size_t kMaxCount = 256;
  static void Keep(std::vector<T>& v, size_t bytes) {
    RPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (pool.spares.size() == kMaxCount) {
      size_t smallest = 0;
      for (size_t i = 1; i < pool.spares.size(); ++i)
        if (pool.spares[i].capacity() < pool.spares[smallest].capacity()) smallest = i;
      if (pool.spares[smallest].capacity() >= v.capacity()) return;
      pool.bytes -= pool.spares[smallest].capacity() * sizeof(T);
      pool.spares[smallest] = std::move(pool.spares.back());
      pool.spares.pop_back();
    }
    if (pool.bytes + bytes > kMaxBytes) return;
    pool.bytes += bytes;
    pool.spares.push_back(std::move(v));
  }
  struct RPool {
    std::mutex mutex;
    std::vector<std::vector<T>> spares;
    size_t bytes = 0;
  };
  // Never destroyed: structures that live in static tables may give their
  // storage back while the program ends.
  static RPool& Pool() {
    static RPool* pool = new RPool;
    return *pool;
  }
};
