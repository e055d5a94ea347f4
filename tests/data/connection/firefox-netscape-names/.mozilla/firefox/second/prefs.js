user_pref("network.hosts.socks_server", "ns");
user_pref("network.proxy.http", "nh");
user_pref("network.proxy.http_port", "8080x");
user_pref("network.proxy.type", 1);
