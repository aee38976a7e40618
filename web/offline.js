// Keeps the site for play without a network through the service worker
// (sw.js). A newer build the worker has fetched in the meantime takes over
// before this page loads the game, and the page starts again from it: a page
// never mixes the files of two builds.
'use strict';

(function () {
  const offline = { ready: Promise.resolve(), registration: null };
  window.vorhaltOffline = offline;
  const sw = navigator.serviceWorker;
  if (!sw || !/^https?:$/.test(location.protocol)) return;

  // A worker that takes over a page already controlled means a new build.
  function takeOver(worker) {
    return new Promise(() => {
      sw.addEventListener('controllerchange', () => location.reload());
      worker.postMessage('take-over');
    });
  }

  const check = (async () => {
    try {
      const registration = await sw.register('sw.js', { updateViaCache: 'none' });
      offline.registration = registration;
      if (registration.waiting && sw.controller) await takeOver(registration.waiting);
    } catch (e) {
      // No worker (a private window, storage refused, a host's frame that
      // forbids it): the game still plays while online.
    }
  })();
  // The game never waits long on the worker.
  offline.ready = Promise.race([check, new Promise((resolve) => setTimeout(resolve, 3000))]);
})();
