// Keeps the site for play without a network through the service worker
// (sw.js). A newer build the worker fetched meanwhile takes over before the
// page loads the game, and the page starts again from it: a page never mixes
// the files of two builds.

// Resolves when the game may load; never, when the page is about to start
// again from a new build.
export function keepOffline() {
  const sw = navigator.serviceWorker;
  if (!sw || !/^https?:$/.test(location.protocol)) return Promise.resolve();
  const check = (async () => {
    try {
      const registration = await sw.register('sw.js', { updateViaCache: 'none' });
      // A worker waiting while another controls the page is a new build.
      if (registration.waiting && sw.controller) {
        await new Promise(() => {
          sw.addEventListener('controllerchange', () => location.reload());
          registration.waiting.postMessage('take-over');
        });
      }
    } catch (e) {
      // No worker (a private window, storage refused, a host's frame that
      // forbids it): the game still plays while online.
    }
  })();
  // The game never waits long on the worker.
  return Promise.race([check, new Promise((resolve) => setTimeout(resolve, 3000))]);
}
