// Tool calls per second through `task serve` against a local devserver, with 1 and with 8
// calls in flight. Not a test: it prints numbers.
//
// Usage: node bench/serve_calls.mjs [BUILD_DIR] [SECONDS_PER_RUN]
//   BUILD_DIR        a build configured for a loopback devserver (default: build, as
//                    scripts/test makes it); its `task` and `devserver` must be built
//   SECONDS_PER_RUN  how long each measurement runs (default: 5)
// Starts its own devserver on the build's port (so none may be running there), signs in a
// fresh account in a temporary home directory, and removes everything when done.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

const build = path.resolve(process.argv[2] ?? 'build');
const seconds = Number(process.argv[3] ?? 5);
const email = 'bench@example.com';

function setting(name) {
  const cache = fs.readFileSync(path.join(build, 'CMakeCache.txt'), 'utf8');
  const match = new RegExp(`^${name}:[A-Z]*=(.*)$`, 'm').exec(cache);
  return match ? match[1] : '';
}

const apiURL = setting('TASK_API_URL');
const caFile = setting('TASK_CA_BUNDLE');
const port = /^https:\/\/127\.0\.0\.1:(\d+)\/$/.exec(apiURL)?.[1];
if (!port || !caFile) {
  console.error(`serve_calls: ${build} is not configured for a loopback devserver`);
  process.exit(2);
}
const certs = path.dirname(caFile);
const ca = fs.readFileSync(caFile);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'serve-bench-'));

function action(name, data, key) {
  const body = JSON.stringify({ action: name, data });
  const headers = { 'Content-Type': 'application/json', ...(key ? { 'X-API-Key': key } : {}) };
  return new Promise((resolve, reject) => {
    const req = https.request(apiURL, { method: 'POST', ca, headers }, (res) => {
      let text = '';
      res.on('data', (chunk) => { text += chunk; });
      res.on('end', () => {
        const reply = JSON.parse(text);
        reply.success ? resolve(reply.data) : reject(new Error(`${name}: ${reply.error}`));
      });
    });
    req.on('error', reject);
    req.end(body);
  });
}

async function startService() {
  const service = path.join(work, 'service');
  fs.mkdirSync(service);
  const child = spawn(path.join(build, 'devserver'), [
    '--port', port, '--data', service, '--cert', path.join(certs, 'server.pem'),
    '--key', path.join(certs, 'server.key'), '--db', path.join(service, 'devserver.db'),
    '--codes', path.join(work, 'codes.txt'),
  ], { stdio: ['ignore', 'ignore', 'pipe'] });
  await new Promise((resolve, reject) => {
    let log = '';
    child.stderr.on('data', (chunk) => {
      log += chunk;
      if (log.includes('listening')) resolve();
    });
    child.on('exit', () => reject(new Error(`devserver ended:\n${log}`)));
  });
  return child;
}

// Signs in as a person would, with the code the service logs, and writes the client's config.
async function signIn() {
  await action('user.login', { email });
  const lines = fs.readFileSync(path.join(work, 'codes.txt'), 'utf8').trim().split('\n');
  const code = lines.map((l) => l.split(/\s+/)).filter((f) => f[0] === email).pop()[1];
  const account = await action('user.verify', { email, code });
  const home = path.join(work, 'home');
  const dir = path.join(home, '.config', 'varnow');
  fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(dir, 'config.json'), JSON.stringify({ email, api_key: account.api_key }), { mode: 0o600 });
  return home;
}

// A running `task serve` with answers matched to their requests by id.
function startServer(home) {
  const child = spawn(path.join(build, 'task'), ['serve'], {
    env: { HOME: home, TMPDIR: work, PATH: process.env.PATH, TZ: 'UTC' },
    stdio: ['pipe', 'pipe', 'ignore'],
  });
  const waiting = new Map();
  let nextId = 0;
  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    const message = JSON.parse(line);
    waiting.get(message.id)?.(message);
    waiting.delete(message.id);
  });
  const request = (method, params) => new Promise((resolve) => {
    const id = ++nextId;
    waiting.set(id, resolve);
    child.stdin.write(`${JSON.stringify({ jsonrpc: '2.0', id, method, params })}\n`);
  });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  return { request, close: () => { child.stdin.end(); return exited; } };
}

async function measure(server, inFlight, callArgs) {
  let done = 0;
  let failed = 0;
  const end = Date.now() + seconds * 1000;
  async function worker() {
    while (Date.now() < end) {
      const answer = await server.request('tools/call', callArgs);
      if (answer.error || answer.result.isError) failed++;
      done++;
    }
  }
  const started = Date.now();
  await Promise.all(Array.from({ length: inFlight }, worker));
  const elapsed = (Date.now() - started) / 1000;
  return { perSecond: done / elapsed, meanMs: (elapsed * 1000 * inFlight) / done, failed };
}

let service;
try {
  service = await startService();
  const home = await signIn();
  const server = startServer(home);
  await server.request('initialize', { protocolVersion: '2025-06-18', capabilities: {}, clientInfo: { name: 'bench', version: '1' } });
  const added = await server.request('tools/call', { name: 'add_task', arguments: { title: 'Bench task' } });
  const id = /\(id: (\S+)\)/.exec(added.result.content[0].text)[1];
  for (let i = 0; i < 20; i++) {
    await server.request('tools/call', { name: 'add_task', arguments: { title: `Filler ${i}`, tags: 'bench' } });
  }
  console.log(`task serve, ${seconds} s per run, devserver on 127.0.0.1:${port}`);
  for (const [label, call] of [['show_task', { name: 'show_task', arguments: { id } }],
                               ['list_tasks', { name: 'list_tasks', arguments: {} }]]) {
    for (const inFlight of [1, 8]) {
      const r = await measure(server, inFlight, call);
      console.log(`${label.padEnd(10)} in flight ${inFlight}: ${r.perSecond.toFixed(1)} calls/s, ` +
                  `mean ${r.meanMs.toFixed(1)} ms per call${r.failed ? `, ${r.failed} failed` : ''}`);
    }
  }
  const status = await server.close();
  console.log(`serve exit status: ${status}`);
} finally {
  service?.kill('SIGTERM');
  fs.rmSync(work, { recursive: true, force: true });
}
