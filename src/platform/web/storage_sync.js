// fsync in the browser: waits for the storage's sync and reports its failure.
// (Emscripten's own fd_sync hands the failure to wakeUp as a function, which
// reaches the game as 0: every failed save looked stored.)
mergeInto(LibraryManager.library, {
  fd_sync__deps: ["$SYSCALLS"],
  fd_sync__sig: "ii",
  fd_sync: function (fd) {
    var stream;
    try {
      stream = SYSCALLS.getStreamFromFD(fd);
    } catch (e) {
      return e.errno || {{{ cDefine('EBADF') }}};
    }
    return Asyncify.handleSleep(function (wakeUp) {
      var mount = stream.node.mount;
      if (!mount.type.syncfs) return wakeUp(0);
      // A storage that throws instead of reporting must not leave the game asleep.
      try {
        mount.type.syncfs(mount, false, function (error) {
          wakeUp(error ? {{{ cDefine('EIO') }}} : 0);
        });
      } catch (e) {
        wakeUp({{{ cDefine('EIO') }}});
      }
    });
  },
});
