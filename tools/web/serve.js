// A static file server for the built site, on 127.0.0.1 only. With gzip it
// compresses as a web host would (for measuring what a player downloads);
// it counts the bytes it sends. For the tests it can also play a careless or
// strict host: the site under a sub-path (`base`, its folder answered also
// without the "/"), extra headers on every answer, pages of its own (`pages`:
// path -> HTML), and answers changed per file (`alter(name)` -> {status} or
// {type}).
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const Types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.wav': 'audio/wav',
  '.zip': 'application/zip',
  '.txt': 'text/plain; charset=utf-8',
};

function serve(site, { port = 0, gzip = false, base = '/', headers: extra = {}, pages = {}, alter = () => null } = {}) {
  const root = path.resolve(site);
  const stats = { bytes: 0, requests: 0 };
  const server = http.createServer((req, res) => {
    const notFound = () => res.writeHead(404, { 'Content-Type': 'text/plain', ...extra }).end('not found');
    const pathname = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (pages[pathname] !== undefined) {
      res.writeHead(200, { 'Content-Type': Types['.html'], ...extra }).end(pages[pathname]);
      return;
    }
    if (pathname !== base.replace(/\/$/, '') && !pathname.startsWith(base)) {
      stats.requests++;
      notFound();
      return;
    }
    let rel = pathname.slice(base.length - 1);
    if (rel === '' || rel.endsWith('/')) rel += '/index.html';
    const file = path.join(root, path.normalize(rel));
    if (!file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    const change = alter(path.relative(root, file)) || {};
    fs.readFile(file, (err, data) => {
      stats.requests++;
      if (err || change.status === 404) {
        notFound();
        return;
      }
      const headers = {
        'Content-Type': change.type || Types[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
        ...extra,
      };
      if (gzip && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
        data = zlib.gzipSync(data, { level: 9 });
        headers['Content-Encoding'] = 'gzip';
      }
      headers['Content-Length'] = data.length;
      stats.bytes += data.length;
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const url = `http://127.0.0.1:${server.address().port}/`;
      // Open connections too: a closed server is one the browser cannot reach.
      const close = () => new Promise((r) => {
        server.close(r);
        server.closeAllConnections();
      });
      resolve({ url, stats, close });
    });
  });
}

module.exports = { serve };

if (require.main === module) {
  const root = process.argv[2];
  const port = Number(process.argv[3] || 8000);
  if (!root || !fs.existsSync(path.join(root, 'index.html'))) {
    console.error('usage: node serve.js SITE_DIR [PORT]');
    process.exit(2);
  }
  serve(root, { port, gzip: true }).then((s) => {
    console.log(`Vorhalt! is served at ${s.url} (Ctrl-C stops it)`);
  }, (e) => {
    console.error(`cannot serve on 127.0.0.1:${port}: ${e.message}`);
    process.exit(1);
  });
}
