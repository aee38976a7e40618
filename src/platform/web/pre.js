// Runs before the game's main may start: state.dat lives in the browser's
// IndexedDB, mounted as the game's current directory and read in first.
// The game writes it through a temporary file and a rename, then syncs the
// directory; each sync stores in one IndexedDB transaction.
//
// Other tabs of the game share that storage. Emscripten's own sync makes the
// storage a copy of this tab's files, so a tab that never held state.dat
// would remove the one another tab stored, and a tab holding an older one
// would put it back over a newer save. Here a sync stores only the files
// this tab wrote since its last sync, and removes only the files it removed
// itself: every file stays whole, and the last save stored wins.
Module["preRun"] = [].concat(Module["preRun"] || []);
Module["preRun"].push(function () {
  // Path -> {node, mtime} of each file as this tab last loaded or stored it.
  var synced = {};

  function localFiles(mount) {
    var files = {};
    var pending = [mount.mountpoint];
    while (pending.length) {
      var dir = pending.pop();
      FS.readdir(dir).forEach(function (name) {
        if (name === "." || name === "..") return;
        var path = PATH.join2(dir, name);
        var node = FS.lookupPath(path).node;
        files[path] = { node: node, mtime: FS.stat(path).mtime };
        if (FS.isDir(node.mode)) pending.push(path);
      });
    }
    return files;
  }

  // Without IndexedDB at all (IDBFS would abort the whole module).
  function storageMissing(callback) {
    if (typeof indexedDB !== "undefined" && indexedDB) return false;
    callback(new Error("this browser offers no IndexedDB"));
    return true;
  }

  var storage = Object.assign({}, IDBFS, {
    syncfs: function (mount, populate, callback) {
      if (storageMissing(callback)) return;
      if (populate) {
        IDBFS.syncfs(mount, true, function (error) {
          if (!error) synced = localFiles(mount);
          callback(error);
        });
        return;
      }
      var now;
      try {
        now = localFiles(mount);
      } catch (e) {
        return callback(e);
      }
      var written = { type: "local", entries: {} };
      Object.keys(now).forEach(function (path) {
        var was = synced[path];
        if (!was || was.node !== now[path].node || was.mtime.getTime() !== now[path].mtime.getTime())
          written.entries[path] = { timestamp: now[path].mtime };
      });
      IDBFS.getDB(mount.mountpoint, function (error, db) {
        if (error) return callback(error);
        // Entries the reconciliation removes: those this tab had and no longer has.
        var removed = { type: "remote", db: db, entries: {} };
        Object.keys(synced).forEach(function (path) {
          if (!now[path]) removed.entries[path] = { timestamp: synced[path].mtime };
        });
        IDBFS.reconcile(written, removed, function (error) {
          if (!error) synced = now;
          callback(error);
        });
      });
    },
  });

  FS.mkdir("/save");
  FS.mount(storage, {}, "/save");
  FS.chdir("/save");
  addRunDependency("vorhalt-saved-state");
  FS.syncfs(true, function (error) {
    if (error)
      err("vorhalt: the saved state cannot be read (" + error + "); the game starts without it");
    removeRunDependency("vorhalt-saved-state");
  });
});
