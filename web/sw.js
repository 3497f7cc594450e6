// The site's service worker: the whole site is cached at install, and every
// request is answered from the cache first, so the calculator starts with no
// network after its first visit. web.sh writes the file list and a version
// that changes with the site's contents, so a new site replaces the old cache.
// The cache is filled from the server, never from the browser's HTTP cache:
// a server that sends Last-Modified and no Cache-Control lets the browser
// count an old file as fresh, and the new cache would hold it.
const kVersion = "@VERSION@";
const kFiles = [@FILES@];

self.addEventListener("install", (e) => {
  e.waitUntil(caches.open(kVersion).then((cache) => cache.addAll(kFiles.map((f) => new Request(f, { cache: "reload" })))).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (e) => {
  e.waitUntil(
    caches
      .keys()
      .then((keys) => Promise.all(keys.filter((k) => k !== kVersion).map((k) => caches.delete(k))))
      .then(() => self.clients.claim())
  );
});

self.addEventListener("fetch", (e) => {
  if (e.request.method !== "GET") return;
  const url = new URL(e.request.url);
  if (url.origin !== location.origin) return;
  e.respondWith(
    caches.open(kVersion).then((cache) =>
      cache.match(e.request, { ignoreSearch: true }).then((hit) => hit || fetch(e.request))
    )
  );
});
