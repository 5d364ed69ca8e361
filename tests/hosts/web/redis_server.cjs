// SPDX-License-Identifier: GPL-2.0-or-later
// A redis-server of the test's own on 127.0.0.1, on a free port, nothing
// kept on disk, for page servers that share rooms and live matches through
// it; and whether it can be had here (redis-server and python3-redis).
'use strict';

const net = require('net');
const { spawn, spawnSync } = require('child_process');

// Why Redis cannot be had here, or null.
function redisMissing() {
  if (spawnSync('redis-server', ['--version']).status !== 0) return 'redis-server is not installed';
  if (spawnSync('/usr/bin/python3', ['-c', 'import redis.asyncio']).status !== 0) return 'python3-redis is not installed';
  return null;
}

const freePort = () => new Promise((resolve, reject) => {
  const probe = net.createServer().listen(0, '127.0.0.1', () => {
    const { port } = probe.address();
    probe.close(() => resolve(port));
  }).on('error', reject);
});

// Whether Redis answers PING on port.
const pong = (port) => new Promise((resolve) => {
  const socket = net.connect(port, '127.0.0.1', () => socket.write('PING\r\n'));
  let heard = '';
  socket.setTimeout(1000, () => socket.destroy());
  socket.on('data', (chunk) => { heard += chunk; if (heard.includes('\r\n')) socket.end(); });
  socket.on('close', () => resolve(heard === '+PONG\r\n'));
  socket.on('error', () => {});
});

// Starts it and waits (at most 10 s) until it answers: { redis, url }.
async function startRedis() {
  const port = await freePort();
  const redis = spawn('redis-server', ['--port', String(port), '--bind', '127.0.0.1', '--save', '',
    '--appendonly', 'no'], { stdio: 'ignore' });
  for (let i = 0; i < 200; i += 1) {
    if (await pong(port)) return { redis, url: `redis://127.0.0.1:${port}` };
    if (redis.exitCode !== null) break;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  redis.kill();
  throw new Error('redis-server did not start');
}

module.exports = { redisMissing, startRedis };
