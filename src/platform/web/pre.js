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
      var written = [];
      Object.keys(now).forEach(function (path) {
        var was = synced[path];
        if (!was || was.node !== now[path].node || was.mtime.getTime() !== now[path].mtime.getTime())
          written.push(path);
      });
      // Entries to remove: those this tab had and no longer has.
      var removed = Object.keys(synced).filter(function (path) {
        return !now[path];
      });
      if (!written.length && !removed.length) return callback(null);
      store(mount, written, removed, true, function (error) {
        if (!error) synced = now;
        Module["storageKept"] = !error;
        callback(error);
      });
    },
  });

  // Stores the written paths and removes the removed ones in one
  // transaction; callback(error) once it is committed or has failed. A
  // transaction can end in an abort alone (a full quota), which Emscripten's
  // own reconcile never hears of; and a connection the browser closed (site
  // data cleared) throws: it is dropped and, once, opened anew.
  function store(mount, written, removed, retry, callback) {
    IDBFS.getDB(mount.mountpoint, function (error, db) {
      if (error) return callback(error);
      var finished = false;
      function finish(error) {
        if (finished) return;
        finished = true;
        if (error) {
          delete IDBFS.dbs[mount.mountpoint];
          try {
            db.close();
          } catch (e) {}
        }
        callback(error);
      }
      var transaction;
      try {
        transaction = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
      } catch (e) {
        delete IDBFS.dbs[mount.mountpoint];
        if (retry) return store(mount, written, removed, false, callback);
        return callback(e);
      }
      transaction.oncomplete = function () {
        finish(null);
      };
      transaction.onabort = function () {
        finish(transaction.error || new Error("the browser did not store the save"));
      };
      try {
        var objects = transaction.objectStore(IDBFS.DB_STORE_NAME);
        // Directories before the files in them; files before their directories go.
        written.sort().forEach(function (path) {
          IDBFS.loadLocalEntry(path, function (error, entry) {
            if (error) throw error;
            objects.put(entry, path);
          });
        });
        removed.sort().reverse().forEach(function (path) {
          objects.delete(path);
        });
      } catch (e) {
        try {
          transaction.abort();
        } catch (ignored) {}
        finish(e);
      }
    });
  }

  FS.mkdir("/save");
  FS.mount(storage, {}, "/save");
  FS.chdir("/save");
  addRunDependency("vorhalt-saved-state");
  FS.syncfs(true, function (error) {
    Module["storageKept"] = !error;
    if (error)
      err("vorhalt: the saved state cannot be read (" + error + "); the game starts without it");
    removeRunDependency("vorhalt-saved-state");
  });
});
