// The book's service worker: it keeps this version's files, so that the book starts without the
// network, and takes a new version at the start after one was published. tools/web_package.mjs
// fills in the version and the files.
const VERSION = '@VERSION@';
const KEPT = "@KEPT@";
const CACHE = `kelmo-book-${VERSION}`;

self.addEventListener('install', (event) => {
  // A new version waits, whole, until no page of the old one is open: a page never mixes two.
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(KEPT)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(
        names.filter((n) => n.startsWith('kelmo-book-') && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page from the network when there is one, so that a new version is seen; this version's
  // page otherwise. Every other file of the book from this version's cache.
  if (request.mode === 'navigate') {
    event.respondWith(
      fetch(request).catch(() => caches.open(CACHE).then((cache) => cache.match('./'))));
    return;
  }
  // A file of this version fetched only where it is needed (a font of one language) is kept
  // once it has been.
  event.respondWith(
    caches.open(CACHE).then((cache) => cache.match(request, { ignoreSearch: true })
      .then((hit) => hit || fetch(request).then((response) => {
        if (response.ok && /\.[0-9a-f]{12}\.[a-z]+$/.test(new URL(request.url).pathname))
          cache.put(request, response.clone());
        return response;
      }))));
});
